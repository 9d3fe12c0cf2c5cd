#include "AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

#include "DirectoryLock.h"
#include "FilePaths.h"
#include "RandomNames.h"
#include "UniqueFd.h"

namespace os::ini {

namespace {

constexpr mode_t kNewFileMode = 0666;  // the umask narrows it, as for any new file

// Returned when the file system or a missing /proc rules out unnamed files.
constexpr int kUnnamedUnavailable = -1;

// The first word of a copy of a file's old content kept during a write in place; the device,
// the inode and the length of the content follow on its first line.
constexpr std::string_view kUndoTag = "safeini-undo";

// Names made from a file's name keep at most this much of it, so they still fit a directory
// entry.
constexpr std::size_t kLongestNamePart = 200;

constexpr std::string_view kTemporarySuffix = ".tmp";
constexpr std::size_t kRandomDigits = 16;

int ErrorOf(int result) {
  return result == 0 ? 0 : errno;
}

int WriteAll(int fd, std::string_view content) {
  while (!content.empty()) {
    ssize_t written = RetryOnEintr([&] { return ::write(fd, content.data(), content.size()); });
    if (written < 0) return errno;
    content.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

int ReadAll(int fd, std::string& content) {
  content.clear();
  char block[65536];
  for (;;) {
    ssize_t got = RetryOnEintr([&] { return ::read(fd, block, sizeof block); });
    if (got < 0) return errno;
    if (got == 0) return 0;
    content.append(block, static_cast<std::size_t>(got));
  }
}

int SyncDirectory(const std::string& directory) {
  UniqueFd fd(
      RetryOnEintr([&] { return ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
  if (!fd.valid()) return errno == EACCES ? 0 : errno;
  // Some file systems cannot sync a directory (EINVAL); their renames are durable already.
  if (RetryOnEintr([&] { return ::fsync(fd.get()); }) != 0 && errno != EINVAL) return errno;
  return 0;
}

// ".name.", beside `target`: the beginning of the names of the files that help to write it,
// with room for the ending each of them adds. Every read looks for one of them.
std::string HelperPrefix(const std::string& target) {
  const std::string_view name =
      std::string_view(target).substr(target.rfind('/') + 1, kLongestNamePart);
  std::string prefix = DirectoryOf(target);
  prefix.reserve(prefix.size() + name.size() + 3 + kRandomDigits + kTemporarySuffix.size());
  return prefix.append("/.").append(name).append(".");
}

// Runs `create` with new names, which nobody can foresee, until one is free: nothing planted
// beside the file stands in the way of a write.
template <class Create>
int CreateUnderFreshName(const std::string& target, std::string& path, Create create) {
  for (;;) {
    path = HelperPrefix(target) + posix::RandomHexDigits() + std::string(kTemporarySuffix);
    int error = create();
    if (error != EEXIST) return error;
  }
}

// Owner and permissions go over before the content, so the content is never open to more
// accounts than the old file was. An owner we may not give away (EPERM), or that this user
// namespace cannot name (EINVAL), stays ours.
int Fill(int fd, std::string_view content, const struct stat* existing) {
  if (existing) {
    if (::fchown(fd, existing->st_uid, existing->st_gid) != 0 && errno != EPERM &&
        errno != EINVAL) {
      return errno;
    }
    if (::fchmod(fd, existing->st_mode & 07777) != 0) return errno;
  }
  return WriteAll(fd, content);
}

// The content goes into a file without a name, which gets a name only when it is complete:
// a writer killed while writing leaves nothing behind.
int PrepareUnnamed(const std::string& target, std::string_view content, const struct stat* existing,
                   UniqueFd& fd, std::string& path) {
  fd = UniqueFd(RetryOnEintr([&] {
    return ::open(DirectoryOf(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, kNewFileMode);
  }));
  if (!fd.valid()) {
    return errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL ? kUnnamedUnavailable : errno;
  }
  if (int error = Fill(fd.get(), content, existing)) return error;
  std::string self = "/proc/self/fd/" + std::to_string(fd.get());
  int error = CreateUnderFreshName(target, path, [&] {
    return ErrorOf(::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW));
  });
  if (error) path.clear();
  // Without /proc the descriptor has no path to link; a vanished directory shows up again
  // on the named way.
  return error == ENOENT ? kUnnamedUnavailable : error;
}

int PrepareNamed(const std::string& target, std::string_view content, const struct stat* existing,
                 UniqueFd& fd, std::string& path) {
  int error = CreateUnderFreshName(target, path, [&] {
    fd = UniqueFd(RetryOnEintr([&] {
      return ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW,
                    kNewFileMode);
    }));
    return fd.valid() ? 0 : errno;
  });
  if (error) {
    path.clear();
    return error;
  }
  return Fill(fd.get(), content, existing);
}

// Whether `name` is one that CreateUnderFreshName gives beside the file whose names start
// with `prefix`.
bool IsFreshName(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix) || !name.ends_with(kTemporarySuffix)) return false;
  name.remove_prefix(prefix.size());
  name.remove_suffix(kTemporarySuffix.size());
  return name.size() == kRandomDigits &&
         name.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// Removes what writers killed between naming their new content and renaming it left behind.
// Under the directory lock no writer is between those steps.
void RemoveLeftovers(const std::string& target) {
  const std::string directory = DirectoryOf(target);
  std::unique_ptr<DIR, int (*)(DIR*)> entries(::opendir(directory.c_str()), &::closedir);
  if (!entries) return;
  const std::string prefix = HelperPrefix(target).substr(directory.size() + 1);
  while (const dirent* entry = ::readdir(entries.get())) {
    if (IsFreshName(entry->d_name, prefix)) ::unlinkat(::dirfd(entries.get()), entry->d_name, 0);
  }
}

// A file beside `target` under a fresh name at `path`, holding `content`, with the attributes
// of `existing` where given. On failure nothing is left behind.
int PrepareBeside(const std::string& target, std::string_view content, const struct stat* existing,
                  UniqueFd& fd, std::string& path) {
  int error = PrepareUnnamed(target, content, existing, fd, path);
  if (error == kUnnamedUnavailable) error = PrepareNamed(target, content, existing, fd, path);
  if (error && !path.empty()) ::unlink(path.c_str());
  return error;
}

bool InGroup(gid_t group) {
  if (::getegid() == group) return true;
  std::vector<gid_t> groups(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)));
  const int count = ::getgroups(static_cast<int>(groups.size()), groups.data());
  return std::find(groups.begin(), groups.begin() + std::max(count, 0), group) !=
         groups.begin() + std::max(count, 0);
}

// A new file in the old one's place keeps everything only when the writer may give it the old
// owner and group, and when the old file has no other name that would go on naming it.
bool ReplacementKeepsAttributes(const struct stat& existing) {
  if (existing.st_nlink != 1) return false;
  const uid_t self = ::geteuid();
  return self == 0 || (self == existing.st_uid && InGroup(existing.st_gid));
}

// Where the `candidate`th copy of `target`'s old content may be kept. The places are fixed, so
// that whoever comes after a killed writer finds its copy; something planted at one is passed
// over for the next.
std::string UndoPath(const std::string& target, unsigned candidate) {
  std::string path = HelperPrefix(target) + "undo";
  if (candidate > 0) path += "~" + std::to_string(candidate);
  return path;
}

std::string UndoHeader(const struct stat& file, std::size_t length) {
  return std::string(kUndoTag) + " " + std::to_string(file.st_dev) + " " +
         std::to_string(file.st_ino) + " " + std::to_string(length) + "\n";
}

// Whether a copy owned as `copy` says is one a writer of the file `file` could have made: its
// owner may write the file, or shares the group through which the file may be written. Only
// such a copy is ever put back, or another account could put its own text into the file.
bool TrustedCopy(const struct stat& copy, const struct stat& file) {
  return S_ISREG(copy.st_mode) && copy.st_nlink == 1 &&
         (copy.st_uid == 0 || (copy.st_uid == file.st_uid && (file.st_mode & S_IWUSR)) ||
          (copy.st_gid == file.st_gid && (file.st_mode & S_IWGRP)) || (file.st_mode & S_IWOTH));
}

// Keeps `old`, the content of the file `file` describes, at the first free place beside
// `target`, readable by those who may read the file and no others, and durable before the
// file is touched. Returns 0 with `undoPath` and `undo` set, or an errno value.
int KeepOldContent(const std::string& target, const std::string& old, const struct stat& file,
                   std::string& undoPath, UniqueFd& undo) {
  std::string draft;
  if (int error = PrepareBeside(target, {}, nullptr, undo, draft)) return error;
  const mode_t mode = ::fchown(undo.get(), static_cast<uid_t>(-1), file.st_gid) == 0
                          ? file.st_mode & 0666
                          : file.st_mode & 0600;
  int error = ErrorOf(::fchmod(undo.get(), mode));
  if (!error) error = WriteAll(undo.get(), UndoHeader(file, old.size()));
  if (!error) error = WriteAll(undo.get(), old);
  if (!error) error = ErrorOf(RetryOnEintr([&] { return ::fsync(undo.get()); }));
  for (unsigned candidate = 0; !error; ++candidate) {
    undoPath = UndoPath(target, candidate);
    if (::link(draft.c_str(), undoPath.c_str()) == 0) break;
    if (errno != EEXIST) error = errno;
  }
  ::unlink(draft.c_str());
  return error ? error : SyncDirectory(DirectoryOf(target));
}

// Lets go of a copy that is no longer needed: removed, or emptied where this account may not
// remove it, so that it is never put back.
int Discard(const std::string& undoPath, int undo) {
  if (::unlink(undoPath.c_str()) == 0) return SyncDirectory(DirectoryOf(undoPath));
  if (::ftruncate(undo, 0) != 0 || RetryOnEintr([&] { return ::fsync(undo); }) != 0) return errno;
  return 0;
}

int Overwrite(int fd, std::string_view content) {
  for (off_t offset = 0; offset < static_cast<off_t>(content.size());) {
    ssize_t written = RetryOnEintr(
        [&] { return ::pwrite(fd, content.data() + offset, content.size() - offset, offset); });
    if (written < 0) return errno;
    offset += written;
  }
  if (::ftruncate(fd, static_cast<off_t>(content.size())) != 0) return errno;
  return RetryOnEintr([&] { return ::fsync(fd); }) == 0 ? 0 : errno;
}

// Whether anything, a dangling link included, has the name `path`; errno tells why not.
bool Exists(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Writes `content` over the file itself, which so keeps its owner, group, permission bits and
// names. Its old content is kept beside it until the new one is complete: a write that fails
// puts it back, and so does whoever comes next after a writer was killed.
int WriteInPlace(const std::string& target, std::string_view content, const struct stat& existing,
                 struct stat& written) {
  UniqueFd file(RetryOnEintr(
      [&] { return ::open(target.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK); }));
  struct stat status {};
  if (!file.valid() || ::fstat(file.get(), &status) != 0) return errno;
  // Changed by someone outside the engine since it was read: the write is tried again.
  if (!SameFile(status, existing)) return EAGAIN;
  std::string old;
  if (int error = ReadAll(file.get(), old)) return error;
  std::string undoPath;
  UniqueFd undo;
  if (int error = KeepOldContent(target, old, status, undoPath, undo)) return error;
  int error = Overwrite(file.get(), content);
  if (error && Overwrite(file.get(), old) != 0) return error;  // the copy stays for the next one
  if (int discarded = Discard(undoPath, undo.get()); !error) error = discarded;
  if (!error && ::fstat(file.get(), &written) != 0) written = {};
  return error;
}

// The old content that the copy at `undoPath` holds for the file `file`, if it is a copy that
// may be put back. Returns false when it is none.
bool ReadCopy(const std::string& undoPath, const struct stat& file, UniqueFd& undo,
              std::string& old) {
  struct stat copy {};
  if (::lstat(undoPath.c_str(), &copy) != 0 || !TrustedCopy(copy, file)) return false;
  // Opened for writing too: a copy this account could not let go of is never put back.
  undo = UniqueFd(RetryOnEintr(
      [&] { return ::open(undoPath.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK); }));
  std::string bytes;
  if (!undo.valid() || ReadAll(undo.get(), bytes) != 0) return false;
  const std::size_t lineEnd = bytes.find('\n');
  if (lineEnd == std::string::npos) return false;
  old = bytes.substr(lineEnd + 1);
  return bytes.compare(0, lineEnd + 1, UndoHeader(file, old.size())) == 0;
}

}  // namespace

int ReplaceFile(const std::string& target, std::string_view content, const struct stat* existing,
                struct stat& written) {
  if (existing && !ReplacementKeepsAttributes(*existing)) {
    return WriteInPlace(target, content, *existing, written);
  }
  UniqueFd fd;
  std::string temporary;
  int error = PrepareBeside(target, content, existing, fd, temporary);
  if (!error) error = ErrorOf(::rename(temporary.c_str(), target.c_str()));
  if (error) {
    if (!temporary.empty()) ::unlink(temporary.c_str());
    return error;
  }
  // The rename changed the file's change time: describe the file as it now stands. Should
  // that fail, a signature that matches nothing makes the next reader read the file again.
  if (::fstat(fd.get(), &written) != 0) written = {};
  return 0;
}

int FinishInterruptedWrite(const std::string& target) {
  RemoveLeftovers(target);
  struct stat file {};
  if (::lstat(target.c_str(), &file) != 0) return errno == ENOENT ? 0 : errno;
  if (!S_ISREG(file.st_mode)) return 0;
  for (unsigned candidate = 0;; ++candidate) {
    const std::string undoPath = UndoPath(target, candidate);
    if (!Exists(undoPath)) return errno == ENOENT ? 0 : errno;
    UniqueFd undo;
    std::string old;
    if (!ReadCopy(undoPath, file, undo, old)) continue;
    UniqueFd written(RetryOnEintr(
        [&] { return ::open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK); }));
    if (!written.valid()) return errno;
    if (int error = Overwrite(written.get(), old)) return error;
    return Discard(undoPath, undo.get());
  }
}

bool FinishInterruptedWriteBeforeReading(const std::string& target) {
  if (!Exists(UndoPath(target, 0))) return false;
  DirectoryLock lock;
  if (lock.Acquire(DirectoryOf(target)) == 0 && lock.Held()) FinishInterruptedWrite(target);
  return true;
}

int SyncFile(const std::string& path) {
  UniqueFd file(RetryOnEintr(
      [&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY); }));
  if (file.valid()) {
    if (RetryOnEintr([&] { return ::fsync(file.get()); }) != 0) return errno;
  } else if (errno != ENOENT && errno != ENOTDIR) {
    return errno;
  }
  return SyncDirectory(DirectoryOf(path));
}

}  // namespace os::ini
