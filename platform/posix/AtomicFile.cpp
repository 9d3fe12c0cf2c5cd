#include "AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "FilePaths.h"
#include "UniqueFd.h"

namespace os::ini {

namespace {

constexpr mode_t kNewFileMode = 0666;  // the umask narrows it, as for any new file

// Returned when the file system or a missing /proc rules out unnamed files.
constexpr int kUnnamedUnavailable = -1;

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

// Runs `create`, which makes a file at `path`. A file already there was left by a writer that
// died (the name belongs to the lock holder, or to this process), and is removed once.
template <class Create>
int CreateReplacingLeftover(const std::string& path, Create create) {
  int error = create();
  if (error != EEXIST) return error;
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return errno;
  return create();
}

// The content goes into a file without a name, which gets the temporary name only when it
// is complete: a writer killed while writing leaves nothing behind.
int PrepareUnnamed(const std::string& target, std::string_view content, const struct stat* existing,
                   const std::string& temporaryPath, UniqueFd& fd) {
  fd = UniqueFd(RetryOnEintr([&] {
    return ::open(DirectoryOf(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, kNewFileMode);
  }));
  if (!fd.valid()) {
    return errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL ? kUnnamedUnavailable : errno;
  }
  if (int error = Fill(fd.get(), content, existing)) return error;
  std::string self = "/proc/self/fd/" + std::to_string(fd.get());
  int error = CreateReplacingLeftover(temporaryPath, [&] {
    return ErrorOf(
        ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporaryPath.c_str(), AT_SYMLINK_FOLLOW));
  });
  // Without /proc the descriptor has no path to link; a vanished directory shows up again
  // on the named way.
  return error == ENOENT ? kUnnamedUnavailable : error;
}

int PrepareNamed(std::string_view content, const struct stat* existing,
                 const std::string& temporaryPath, UniqueFd& fd) {
  int error = CreateReplacingLeftover(temporaryPath, [&] {
    fd = UniqueFd(RetryOnEintr([&] {
      return ::open(temporaryPath.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW,
                    kNewFileMode);
    }));
    return fd.valid() ? 0 : errno;
  });
  return error ? error : Fill(fd.get(), content, existing);
}

}  // namespace

std::string TemporaryPathFor(const std::string& target, bool directoryLocked) {
  std::string path = DirectoryOf(target);
  path.append("/.").append(NameOf(target));
  if (!directoryLocked) path.append(".").append(std::to_string(::getpid()));
  return path.append(".tmp");
}

int ReplaceFile(const std::string& target, std::string_view content, const struct stat* existing,
                const std::string& temporaryPath, struct stat& written) {
  UniqueFd fd;
  int error = PrepareUnnamed(target, content, existing, temporaryPath, fd);
  if (error == kUnnamedUnavailable) error = PrepareNamed(content, existing, temporaryPath, fd);
  if (!error) error = ErrorOf(::rename(temporaryPath.c_str(), target.c_str()));
  if (error) {
    ::unlink(temporaryPath.c_str());
    return error;
  }
  // The rename changed the file's change time: describe the file as it now stands. Should
  // that fail, a signature that matches nothing makes the next reader read the file again.
  if (::fstat(fd.get(), &written) != 0) written = {};
  return 0;
}

int SyncFile(const std::string& path) {
  UniqueFd directory(RetryOnEintr(
      [&] { return ::open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
  if (!directory.valid() && errno != EACCES) return errno;
  UniqueFd file(RetryOnEintr(
      [&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY); }));
  if (file.valid()) {
    if (RetryOnEintr([&] { return ::fsync(file.get()); }) != 0) return errno;
  } else if (errno != ENOENT) {
    return errno;
  }
  // Some file systems cannot sync a directory (EINVAL); their renames are durable already.
  if (directory.valid() && RetryOnEintr([&] { return ::fsync(directory.get()); }) != 0 &&
      errno != EINVAL) {
    return errno;
  }
  return 0;
}

}  // namespace os::ini
