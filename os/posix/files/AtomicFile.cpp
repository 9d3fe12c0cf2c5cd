#include "AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

#include "AccessLists.h"
#include "DirectoryLock.h"
#include "RandomNames.h"
#include "UniqueFd.h"

namespace os::ini {

namespace {

constexpr mode_t kNewFileMode = 0666;  // the umask narrows it, as for any new file
// Files that will hold another file's content are made with no permission bits at all, and
// get the bits of that file before anything is written to them.
constexpr mode_t kClosedMode = 0;

// Returned when the file system or a missing /proc rules out unnamed files.
constexpr int kUnnamedUnavailable = -1;
// Returned when a replacement could not be given the file's extended attributes.
constexpr int kAttributesNotCopied = -2;

// The first word of a copy of a file's old content kept during a write in place; the device,
// the inode and the length of the content follow on its first line.
constexpr std::string_view kUndoTag = "safeini-undo";
// Room for the first line of a copy, beyond the content.
constexpr off_t kLongestUndoHeader = 100;

// Names made from a file's name keep at most this much of it, so they still fit a directory
// entry.
constexpr std::size_t kLongestNamePart = 200;

constexpr std::string_view kTemporarySuffix = ".tmp";
constexpr std::size_t kRandomDigits = 16;

int ErrorOf(int result) {
  return result == 0 ? 0 : errno;
}

int DirectoryOf(const FilePlace& place) {
  return place.directory.get();
}

std::string PathOf(int fd) {
  return "/proc/self/fd/" + std::to_string(fd);
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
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

int SyncDirectory(const FilePlace& place) {
  UniqueFd fd(OpenDirectoryForReading(place));
  if (!fd.valid()) return errno == EACCES ? 0 : errno;
  // Some file systems cannot sync a directory (EINVAL); their renames are durable already.
  if (RetryOnEintr([&] { return ::fsync(fd.get()); }) != 0 && errno != EINVAL) return errno;
  return 0;
}

// ".name.": the beginning of the names of the files that help to write the file `name`, with
// room for the ending each of them adds. Every read looks for one of them.
std::string HelperPrefix(const std::string& name) {
  return "." + name.substr(0, kLongestNamePart) + ".";
}

// Runs `create` with new names beside the file, which nobody can foresee, until one is free:
// nothing planted beside the file stands in the way of a write.
template <class Create>
int CreateUnderFreshName(const FilePlace& place, std::string& name, Create create) {
  for (;;) {
    name = HelperPrefix(place.name) + posix::RandomHexDigits() + std::string(kTemporarySuffix);
    int error = create();
    if (error != EEXIST) return error;
  }
}

// Reads an extended attribute, or the list of their names, by `get` (a call of the getxattr
// family), whose size may change between the two calls.
template <class Get>
int ReadAttribute(Get get, std::string& value) {
  for (;;) {
    const ssize_t size = get(nullptr, 0);
    if (size < 0) return errno;
    value.resize(static_cast<std::size_t>(size));
    const ssize_t got = get(value.data(), value.size());
    if (got >= 0) {
      value.resize(static_cast<std::size_t>(got));
      return 0;
    }
    if (errno != ERANGE) return errno;
  }
}

// Gives the file `to` the extended attributes of the file `existing` at `place`: its access
// list above all, whose loss would open the file to accounts it shuts out. The old file is
// reached through an O_PATH descriptor, which needs no permission to read it.
int CopyExtendedAttributes(const FilePlace& place, const struct stat& existing, int to) {
  UniqueFd from(RetryOnEintr([&] {
    return ::openat(DirectoryOf(place), place.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  }));
  struct stat status {};
  if (!from.valid() || ::fstat(from.get(), &status) != 0 || !SameFile(status, existing)) {
    return kAttributesNotCopied;
  }
  const std::string self = PathOf(from.get());
  std::string names;
  if (ReadAttribute(
          [&](char* list, std::size_t size) { return ::listxattr(self.c_str(), list, size); },
          names) != 0) {
    return errno == ENOTSUP ? 0 : kAttributesNotCopied;
  }
  for (std::size_t at = 0; at < names.size(); at = names.find('\0', at) + 1) {
    const char* name = names.c_str() + at;
    std::string value;
    if (ReadAttribute([&](char* bytes,
                          std::size_t size) { return ::getxattr(self.c_str(), name, bytes, size); },
                      value) != 0 ||
        ::fsetxattr(to, name, value.data(), value.size(), 0) != 0) {
      return kAttributesNotCopied;
    }
  }
  return 0;
}

// Owner, extended attributes and permissions go over before the content, so the content is
// never open to more accounts than the old file was; the access list goes before the bits,
// which alone would open a named draft to the accounts the list shuts out. An owner we may not
// give away (EPERM), or that this user namespace cannot name (EINVAL), stays ours.
int Fill(const FilePlace& place, int fd, std::string_view content, const struct stat* existing) {
  if (existing) {
    if (::fchown(fd, existing->st_uid, existing->st_gid) != 0 && errno != EPERM &&
        errno != EINVAL) {
      return errno;
    }
    if (int error = CopyExtendedAttributes(place, *existing, fd)) return error;
    if (::fchmod(fd, existing->st_mode & 07777) != 0) return errno;
  }
  return WriteAll(fd, content);
}

// The content goes into a file without a name, which gets a name only when it is complete:
// a writer killed while writing leaves nothing behind.
int PrepareUnnamed(const FilePlace& place, std::string_view content, const struct stat* existing,
                   UniqueFd& fd, std::string& name) {
  fd = UniqueFd(RetryOnEintr([&] {
    return ::openat(DirectoryOf(place), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC,
                    existing ? kClosedMode : kNewFileMode);
  }));
  if (!fd.valid()) {
    return errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL ? kUnnamedUnavailable : errno;
  }
  if (int error = Fill(place, fd.get(), content, existing)) return error;
  const std::string self = PathOf(fd.get());
  int error = CreateUnderFreshName(place, name, [&] {
    return ErrorOf(
        ::linkat(AT_FDCWD, self.c_str(), DirectoryOf(place), name.c_str(), AT_SYMLINK_FOLLOW));
  });
  if (error) name.clear();
  // Without /proc the descriptor has no path to link.
  return error == ENOENT ? kUnnamedUnavailable : error;
}

int PrepareNamed(const FilePlace& place, std::string_view content, const struct stat* existing,
                 UniqueFd& fd, std::string& name) {
  int error = CreateUnderFreshName(place, name, [&] {
    fd = UniqueFd(RetryOnEintr([&] {
      return ::openat(DirectoryOf(place), name.c_str(),
                      O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW,
                      existing ? kClosedMode : kNewFileMode);
    }));
    return fd.valid() ? 0 : errno;
  });
  if (error) {
    name.clear();
    return error;
  }
  return Fill(place, fd.get(), content, existing);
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
void RemoveLeftovers(const FilePlace& place) {
  const int fd = OpenDirectoryForReading(place);
  if (fd < 0) return;
  std::unique_ptr<DIR, int (*)(DIR*)> entries(::fdopendir(fd), &::closedir);
  if (!entries) {
    ::close(fd);
    return;
  }
  const std::string prefix = HelperPrefix(place.name);
  while (const dirent* entry = ::readdir(entries.get())) {
    if (IsFreshName(entry->d_name, prefix)) ::unlinkat(DirectoryOf(place), entry->d_name, 0);
  }
}

// A file beside the one at `place`, under a fresh name, holding `content`, with the attributes
// of `existing` where given. On failure nothing is left behind.
int PrepareBeside(const FilePlace& place, std::string_view content, const struct stat* existing,
                  UniqueFd& fd, std::string& name) {
  int error = PrepareUnnamed(place, content, existing, fd, name);
  if (error == kUnnamedUnavailable) error = PrepareNamed(place, content, existing, fd, name);
  if (error && !name.empty()) ::unlinkat(DirectoryOf(place), name.c_str(), 0);
  return error;
}

bool InGroup(gid_t group) {
  if (::getegid() == group) return true;
  std::vector<gid_t> groups(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)));
  const int count = ::getgroups(static_cast<int>(groups.size()), groups.data());
  return std::find(groups.begin(), groups.begin() + std::max(count, 0), group) !=
         groups.begin() + std::max(count, 0);
}

// Whether the account `account` belongs to the group `group`, as the account database says.
bool MemberOf(uid_t account, gid_t group) {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(account, &entry, buffer.data(), buffer.size(), &found) != 0 || !found) {
    return false;
  }
  if (found->pw_gid == group) return true;
  std::vector<gid_t> groups(64);
  for (;;) {
    int count = static_cast<int>(groups.size());
    if (::getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) >= 0) {
      groups.resize(static_cast<std::size_t>(count));
      return std::find(groups.begin(), groups.end(), group) != groups.end();
    }
    if (count <= static_cast<int>(groups.size())) return false;
    groups.resize(static_cast<std::size_t>(count));
  }
}

// A new file in the old one's place keeps everything only when the writer may give it the old
// owner and group, and when the old file has no other name that would go on naming it.
bool ReplacementKeepsAttributes(const struct stat& existing) {
  if (existing.st_nlink != 1) return false;
  const uid_t self = ::geteuid();
  return self == 0 || (self == existing.st_uid && InGroup(existing.st_gid));
}

// Where the `candidate`th copy of the old content of the file `name` may be kept. The places
// are fixed, so that whoever comes after a killed writer finds its copy; something planted at
// one is passed over for the next.
std::string UndoName(const std::string& name, unsigned candidate) {
  std::string undo = HelperPrefix(name) + "undo";
  if (candidate > 0) undo += "~" + std::to_string(candidate);
  return undo;
}

std::string UndoHeader(const struct stat& file, std::size_t length) {
  return std::string(kUndoTag) + " " + std::to_string(file.st_dev) + " " +
         std::to_string(file.st_ino) + " " + std::to_string(length) + "\n";
}

// Whether the copy `copy` may be put back into the file `file`: only when the account that
// owns it may write the file itself, by the file's permission bits (root; the file's owner;
// a member of the file's group when the group may write it; anybody when all may), and when
// nobody else could have changed it (no account outside those may write the copy). Putting
// such a copy back writes nothing its owner could not write anyway. A copy that only shares
// the file's group, as any file made in a setgid directory does, is never enough; and on a
// file with an access list, which may deny a member of its group what the bits grant, only
// root's and the owner's copies count.
bool TrustedCopy(const struct stat& copy, const struct stat& file, bool fileHasAccessList) {
  if (!S_ISREG(copy.st_mode) || copy.st_nlink != 1) return false;
  const bool groupWrites = file.st_mode & S_IWGRP;
  if ((copy.st_mode & S_IWGRP) && !(copy.st_gid == file.st_gid && groupWrites)) return false;
  if ((copy.st_mode & S_IWOTH) && !(file.st_mode & S_IWOTH)) return false;
  const uid_t owner = copy.st_uid;
  if (owner == 0) return true;
  if (owner == file.st_uid) return file.st_mode & S_IWUSR;
  if (fileHasAccessList) return false;
  if (MemberOf(owner, file.st_gid)) return groupWrites;
  return file.st_mode & S_IWOTH;
}

// Keeps `old`, the content of the file `file` describes, at the first free place beside it,
// readable by those who may read the file and no others, and durable before the file is
// touched. The copy has its final owner, bits and content before it has a name: nobody who
// may not read the file can open it at any instant. Returns 0 with `undoName` and `undo` set,
// or an errno value.
int KeepOldContent(const FilePlace& place, const std::string& old, const struct stat& file,
                   std::string& undoName, UniqueFd& undo) {
  std::string draft;  // a name for the copy where the file system has no unnamed files
  undo = UniqueFd(RetryOnEintr([&] {
    return ::openat(DirectoryOf(place), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, kClosedMode);
  }));
  if (!undo.valid()) {
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
    if (int error = CreateUnderFreshName(place, draft, [&] {
          undo = UniqueFd(RetryOnEintr([&] {
            return ::openat(DirectoryOf(place), draft.c_str(),
                            O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC | O_NOFOLLOW, kClosedMode);
          }));
          return undo.valid() ? 0 : errno;
        })) {
      return error;
    }
  }
  // The file's group and its access list, which may shut out members of that group, or else
  // the writer alone: the copy is never open to an account the file is closed to.
  const bool sharedAsTheFile = ::fchown(undo.get(), static_cast<uid_t>(-1), file.st_gid) == 0 &&
                               CopyExtendedAttributes(place, file, undo.get()) == 0;
  const mode_t mode = sharedAsTheFile ? file.st_mode & 0666 : file.st_mode & 0600;
  int error = ErrorOf(::fchmod(undo.get(), mode));
  if (!error) error = WriteAll(undo.get(), UndoHeader(file, old.size()));
  if (!error) error = WriteAll(undo.get(), old);
  if (!error) error = ErrorOf(RetryOnEintr([&] { return ::fsync(undo.get()); }));
  const std::string self = PathOf(undo.get());
  for (unsigned candidate = 0; !error; ++candidate) {
    undoName = UndoName(place.name, candidate);
    const int linked = draft.empty() ? ::linkat(AT_FDCWD, self.c_str(), DirectoryOf(place),
                                                undoName.c_str(), AT_SYMLINK_FOLLOW)
                                     : ::linkat(DirectoryOf(place), draft.c_str(),
                                                DirectoryOf(place), undoName.c_str(), 0);
    if (linked == 0) break;
    if (errno != EEXIST) error = errno;
  }
  if (!draft.empty()) ::unlinkat(DirectoryOf(place), draft.c_str(), 0);
  return error ? error : SyncDirectory(place);
}

// Lets go of a copy that is no longer needed: removed, or emptied where this account may not
// remove it, so that it is never put back.
int Discard(const FilePlace& place, const std::string& undoName, int undo) {
  if (::unlinkat(DirectoryOf(place), undoName.c_str(), 0) == 0) return SyncDirectory(place);
  if (::ftruncate(undo, 0) != 0 || RetryOnEintr([&] { return ::fsync(undo); }) != 0) return errno;
  return 0;
}

// Writes `content` over the file open at `fd`, whose first `unchanged` bytes hold the
// beginning of `content` already.
int Overwrite(int fd, std::string_view content, std::size_t unchanged = 0) {
  for (std::size_t offset = unchanged; offset < content.size();) {
    ssize_t written = RetryOnEintr([&] {
      return ::pwrite(fd, content.data() + offset, content.size() - offset,
                      static_cast<off_t>(offset));
    });
    if (written < 0) return errno;
    offset += static_cast<std::size_t>(written);
  }
  if (::ftruncate(fd, static_cast<off_t>(content.size())) != 0) return errno;
  return RetryOnEintr([&] { return ::fsync(fd); }) == 0 ? 0 : errno;
}

std::size_t CommonBeginning(std::string_view a, std::string_view b) {
  return static_cast<std::size_t>(
      std::mismatch(a.begin(), a.begin() + std::min(a.size(), b.size()), b.begin()).first -
      a.begin());
}

// Writes `content` over the file itself, which so keeps its owner, group, permission bits,
// extended attributes and names. Its old content is kept beside it until the new one is
// complete: a write that fails puts it back, and so does whoever comes next after a writer was
// killed. Where the directory lets this account make no copy (a group member's write of a
// group-writable file in a directory only root may write, such as /etc), the write goes on
// without one, changing only the bytes from the first that differs: a kill in the middle then
// leaves the file cut from there, until the next write.
int WriteInPlace(const FilePlace& place, std::string_view content, const struct stat& existing,
                 struct stat& written) {
  UniqueFd file(RetryOnEintr([&] {
    return ::openat(DirectoryOf(place), place.name.c_str(),
                    O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  }));
  struct stat status {};
  if (!file.valid() || ::fstat(file.get(), &status) != 0) return errno;
  // Changed by someone outside the engine since it was read: the write is tried again.
  if (!SameFile(status, existing) || !S_ISREG(status.st_mode)) return EAGAIN;
  std::string old;
  if (int error = ReadAll(file.get(), old)) return error;
  std::string undoName;
  UniqueFd undo;
  const int kept = KeepOldContent(place, old, status, undoName, undo);
  if (kept != 0 && kept != EACCES && kept != EPERM) return kept;
  const std::size_t unchanged = CommonBeginning(old, content);
  int error = Overwrite(file.get(), content, unchanged);
  // A write that failed goes back to the old content; failing that, the copy, if one was
  // made, stays for the next writer.
  if (error && Overwrite(file.get(), old, unchanged) != 0) return error;
  if (kept == 0) {
    if (int discarded = Discard(place, undoName, undo.get()); !error) error = discarded;
  }
  if (!error && ::fstat(file.get(), &written) != 0) written = {};
  return error;
}

// The old content that the copy `undoName` holds for the file `file`, if it is a copy that
// may be put back. Returns false when it is none.
bool ReadCopy(const FilePlace& place, const std::string& undoName, const struct stat& file,
              bool fileHasAccessList, UniqueFd& undo, std::string& old) {
  // Opened for writing too: a copy this account could not let go of is never put back.
  undo = UniqueFd(RetryOnEintr([&] {
    return ::openat(DirectoryOf(place), undoName.c_str(),
                    O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  }));
  struct stat copy {};
  if (!undo.valid() || ::fstat(undo.get(), &copy) != 0 ||
      !TrustedCopy(copy, file, fileHasAccessList) ||
      copy.st_size > kLargestFile + kLongestUndoHeader) {
    return false;
  }
  std::string bytes;
  if (ReadAll(undo.get(), bytes) != 0) return false;
  const std::size_t lineEnd = bytes.find('\n');
  if (lineEnd == std::string::npos) return false;
  old = bytes.substr(lineEnd + 1);
  return bytes.compare(0, lineEnd + 1, UndoHeader(file, old.size())) == 0;
}

bool Exists(const FilePlace& place, const std::string& name) {
  struct stat status {};
  return ::fstatat(DirectoryOf(place), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
}

}  // namespace

int ReplaceFile(const FilePlace& place, std::string_view content, const struct stat* existing,
                struct stat& written) {
  if (existing && !ReplacementKeepsAttributes(*existing)) {
    return WriteInPlace(place, content, *existing, written);
  }
  UniqueFd fd;
  std::string temporary;
  int error = PrepareBeside(place, content, existing, fd, temporary);
  // Attributes a replacement cannot carry (an access list this account may not set, say) stay
  // with the file itself.
  if (error == kAttributesNotCopied) return WriteInPlace(place, content, *existing, written);
  if (!error) {
    error = ErrorOf(
        ::renameat(DirectoryOf(place), temporary.c_str(), DirectoryOf(place), place.name.c_str()));
  }
  if (error) {
    if (!temporary.empty()) ::unlinkat(DirectoryOf(place), temporary.c_str(), 0);
    return error;
  }
  // The rename changed the file's change time: describe the file as it now stands. Should
  // that fail, a signature that matches nothing makes the next reader read the file again.
  if (::fstat(fd.get(), &written) != 0) written = {};
  return 0;
}

int FinishInterruptedWrite(const FilePlace& place) {
  RemoveLeftovers(place);
  UniqueFd file;
  struct stat status {};
  for (unsigned candidate = 0;; ++candidate) {
    const std::string undoName = UndoName(place.name, candidate);
    if (!Exists(place, undoName)) return errno == ENOENT ? 0 : errno;
    if (!file.valid()) {
      // What is checked is the file that is written: the one open here.
      file = UniqueFd(RetryOnEintr([&] {
        return ::openat(DirectoryOf(place), place.name.c_str(),
                        O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
      }));
      if (!file.valid()) return errno == ENOENT || errno == ELOOP ? 0 : errno;
      if (::fstat(file.get(), &status) != 0) return errno;
      if (!S_ISREG(status.st_mode)) return 0;
    }
    UniqueFd undo;
    std::string old;
    if (!ReadCopy(place, undoName, status, posix::HasAccessList(file.get()), undo, old)) continue;
    if (int error = Overwrite(file.get(), old)) return error;
    return Discard(place, undoName, undo.get());
  }
}

bool FinishInterruptedWriteBeforeReading(const FilePlace& place) {
  if (!Exists(place, UndoName(place.name, 0))) return false;
  DirectoryLock lock;
  if (lock.Acquire(place) == 0 && lock.Held()) FinishInterruptedWrite(place);
  return true;
}

int SyncFile(const FilePlace& place) {
  UniqueFd file(RetryOnEintr([&] {
    return ::openat(DirectoryOf(place), place.name.c_str(),
                    O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  }));
  if (file.valid()) {
    if (RetryOnEintr([&] { return ::fsync(file.get()); }) != 0) return errno;
  } else if (errno != ENOENT) {
    return errno;
  }
  return SyncDirectory(place);
}

}  // namespace os::ini
