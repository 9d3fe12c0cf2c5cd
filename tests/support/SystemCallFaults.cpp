/*
 * Puts each system call through the same steps: Fails logs it and decides its fate, the real call
 * runs if it may, and a success that changed the watched directory or a file in it through a
 * tracked descriptor is recorded. openat fills the maps of descriptors, file numbers and write
 * positions that the later calls look up. The helpers' own queries go straight to `real_`, so they
 * neither shift the call numbers nor meet a planned failure.
 */
#include "SystemCallFaults.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

SystemCallFaults::SystemCallFaults(const std::string& directory)
    : real_(os::posix::RealSystemCalls()) {
  struct stat status {};
  if (::stat(directory.c_str(), &status) != 0) throw std::runtime_error("no " + directory);
  // Device and inode together identify the directory, so a descriptor on it is recognised whatever
  // path it was opened by.
  device_ = status.st_dev;
  directory_ = status.st_ino;
}

// Numbers run from the construction of this object, not from here: after three calls, a `first` of
// 5 lets one more through. A name set by FailEvery takes precedence until StopFailing clears it.
void SystemCallFaults::FailFrom(int first, int code, bool fromThenOn) {
  first_ = first;
  code_ = code;
  fromThenOn_ = fromThenOn;
}

// `passing` counts from this call on, unlike the numbers of FailFrom. With "fsync" and passing 2,
// the next two file syncs go through and the third fails, while directory syncs in between are not
// counted.
void SystemCallFaults::FailEvery(const std::string& name, int code, int passing, int times) {
  failingName_ = name;
  code_ = code;
  passing_ = passing;
  times_ = times;
}

bool SystemCallFaults::Fails(const char* name) {
  // Logged before the decision, so Calls() is this call's own number and failed calls take a
  // number too.
  names_.emplace_back(name);
  const int n = Calls();
  // The name is compared first, so calls of other names use up nothing; a matching call that is
  // still let pass leaves `times_` untouched.
  const bool chosen = failingName_.empty()
                          ? first_ != 0 && (n == first_ || (n > first_ && fromThenOn_))
                          : failingName_ == name && passing_-- <= 0 && times_-- != 0;
  if (!chosen) return false;
  failed_.push_back(n);
  // Set last, because growing the vectors above could change errno.
  errno = code_;
  return true;
}

template <class Call>
auto SystemCallFaults::Pass(const char* name, Call call) -> decltype(call()) {
  // The cast gives -1 in the call's own result type, be it int, ssize_t or off_t. `call` is not
  // run, so the system sees nothing of a failed call.
  if (Fails(name)) return static_cast<decltype(call())>(-1);
  return call();
}

// AT_FDCWD is not an open descriptor, so fstat refuses it and calls relative to the current
// directory do not count as watched.
bool SystemCallFaults::IsWatchedDirectory(int fd) const {
  struct stat status {};
  return real_.fstat(fd, &status) == 0 && S_ISDIR(status.st_mode) &&
         status.st_dev == device_ && status.st_ino == directory_;
}

ino_t SystemCallFaults::Watched(int fd) const {
  const auto found = files_.find(fd);
  return found == files_.end() ? 0 : found->second;
}

void SystemCallFaults::Opened(int fd, bool made) {
  struct stat status {};
  if (fd < 0 || real_.fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return;
  if (made) {
    // Overwrites a number left by a removed file. If inode 42 is freed and given to a new file,
    // its entry changes from 42 to the next number from 2^60 up, and old events keep the old
    // number.
    numbers_[status.st_ino] = nextNumber_++;
  } else {
    // A file already known keeps its number when opened again; one seen for the first time gets
    // its inode's.
    numbers_.try_emplace(status.st_ino, status.st_ino);
  }
  files_[fd] = numbers_[status.st_ino];
  positions_[fd] = 0;
}

ino_t SystemCallFaults::SourceOf(int directory, const char* path, int flags) const {
  constexpr std::string_view kDescriptors = "/proc/self/fd/";
  // An unnamed file has no directory entry to look up, so it is found by descriptor:
  // "/proc/self/fd/7" gives Watched(7).
  if (directory == AT_FDCWD && (flags & AT_SYMLINK_FOLLOW) &&
      std::string_view(path).starts_with(kDescriptors)) {
    return Watched(std::stoi(path + kDescriptors.size()));
  }
  struct stat status {};
  if (real_.fstatat(directory, path, &status, AT_SYMLINK_NOFOLLOW) != 0) return 0;
  const auto known = numbers_.find(status.st_ino);
  // A file never opened through openat has no entry yet and goes by its plain inode number, the
  // same one Opened would give it later.
  return known == numbers_.end() ? status.st_ino : known->second;
}

// Counted and open to failure, but the new descriptor is not entered in `files_`; only openat and
// dup do that.
int SystemCallFaults::open(const char* path, int flags, mode_t mode) {
  return Pass("open", [&] { return real_.open(path, flags, mode); });
}

int SystemCallFaults::openat(int directory, const char* path, int flags, mode_t mode) {
  // Pass is not used here because the checks below have to run between the decision to fail and
  // the real call.
  if (Fails("openat")) return -1;
  const bool inWatched = IsWatchedDirectory(directory) && !std::strchr(path, '/');
  struct stat before {};
  // Must be asked before the real openat, which may create the file and so hide that it was new. A
  // dangling symbolic link counts as existing, since links are not followed.
  const bool existed = real_.fstatat(directory, path, &before, AT_SYMLINK_NOFOLLOW) == 0;
  const int fd = real_.openat(directory, path, flags, mode);
  if (fd < 0) return fd;
  // Closing is not seen here, so the number may still stand for a file closed earlier.
  files_.erase(fd);
  if (!inWatched) return fd;
  // O_TMPFILE contains the bits of O_DIRECTORY, so the whole mask is compared; a plain directory
  // open does not match.
  const bool unnamed = (flags & O_TMPFILE) == O_TMPFILE;
  const bool made = (flags & O_CREAT) && !unnamed && !existed;
  Opened(fd, unnamed || made);
  // A new named file enters the directory at once. An unnamed one gets its Link event only when
  // linkat gives it a name.
  if (made && Watched(fd) != 0) {
    Record({DiskEvent::Kind::Link, Watched(fd), 0, {}, path, {}});
  }
  return fd;
}

int SystemCallFaults::openat2(int directory, const char* path, const open_how& how) {
  return Pass("openat2", [&] { return real_.openat2(directory, path, how); });
}

ssize_t SystemCallFaults::read(int fd, void* buffer, std::size_t size) {
  const ssize_t got = Pass("read", [&] { return real_.read(fd, buffer, size); });
  // Reads move the same offset that write() uses: after reading 10 bytes, a write of 4 is recorded
  // at offset 10 and leaves the position at 14.
  if (got > 0 && Watched(fd)) positions_[fd] += got;
  return got;
}

ssize_t SystemCallFaults::write(int fd, const void* buffer, std::size_t size) {
  const ssize_t written = Pass("write", [&] { return real_.write(fd, buffer, size); });
  if (written > 0 && Watched(fd)) {
    // Holds only the bytes the system accepted, so a short write is recorded as short.
    Record({DiskEvent::Kind::Write, Watched(fd), positions_[fd],
            std::string(static_cast<const char*>(buffer), static_cast<std::size_t>(written)),
            {}, {}});
    positions_[fd] += written;
  }
  return written;
}

ssize_t SystemCallFaults::pwrite(int fd, const void* buffer, std::size_t size, off_t offset) {
  // Writes at the offset given and leaves the descriptor's position alone, so `positions_` is not
  // touched.
  const ssize_t written = Pass("pwrite", [&] { return real_.pwrite(fd, buffer, size, offset); });
  if (written > 0 && Watched(fd)) {
    Record({DiskEvent::Kind::Write, Watched(fd), offset,
            std::string(static_cast<const char*>(buffer), static_cast<std::size_t>(written)),
            {}, {}});
  }
  return written;
}

off_t SystemCallFaults::lseek(int fd, off_t offset, int whence) {
  const off_t at = Pass("lseek", [&] { return real_.lseek(fd, offset, whence); });
  // The result is the absolute offset, whatever `whence` was.
  if (at >= 0 && Watched(fd)) positions_[fd] = at;
  return at;
}

int SystemCallFaults::fsync(int fd) {
  // Decided before the call, because the name that FailEvery matches depends on it.
  const bool directory = IsWatchedDirectory(fd);
  const int result =
      Pass(directory ? "fsync(directory)" : "fsync", [&] { return real_.fsync(fd); });
  if (result == 0 && (Watched(fd) || directory)) {
    Record({DiskEvent::Kind::Sync, directory ? directory_ : Watched(fd), 0, {}, {}, {}});
  }
  return result;
}

int SystemCallFaults::fdatasync(int fd) {
  const int result = Pass("fdatasync", [&] { return real_.fdatasync(fd); });
  // Recorded as the same Sync event as fsync; a sync that fails leaves none.
  if (result == 0 && Watched(fd)) Record({DiskEvent::Kind::Sync, Watched(fd), 0, {}, {}, {}});
  return result;
}

int SystemCallFaults::ftruncate(int fd, off_t length) {
  const int result = Pass("ftruncate", [&] { return real_.ftruncate(fd, length); });
  if (result == 0 && Watched(fd)) {
    Record({DiskEvent::Kind::Truncate, Watched(fd), length, {}, {}, {}});
  }
  return result;
}

int SystemCallFaults::fstat(int fd, struct stat* status) {
  return Pass("fstat", [&] { return real_.fstat(fd, status); });
}

int SystemCallFaults::fstatat(int directory, const char* path, struct stat* status, int flags) {
  return Pass("fstatat", [&] { return real_.fstatat(directory, path, status, flags); });
}

int SystemCallFaults::lstat(const char* path, struct stat* status) {
  return Pass("lstat", [&] { return real_.lstat(path, status); });
}

int SystemCallFaults::faccessat(int directory, const char* path, int mode, int flags) {
  return Pass("faccessat", [&] { return real_.faccessat(directory, path, mode, flags); });
}

ssize_t SystemCallFaults::readlinkat(int directory, const char* path, char* buffer,
                                     std::size_t size) {
  return Pass("readlinkat", [&] { return real_.readlinkat(directory, path, buffer, size); });
}

int SystemCallFaults::renameat(int fromDirectory, const char* from, int toDirectory,
                               const char* to) {
  const int result =
      Pass("renameat", [&] { return real_.renameat(fromDirectory, from, toDirectory, to); });
  if (result == 0 && IsWatchedDirectory(toDirectory)) {
    // Carries the two names and no inode, so a replay has to find the file by its old name.
    Record({DiskEvent::Kind::Rename, 0, 0, {}, from, to});
  }
  return result;
}

int SystemCallFaults::linkat(int fromDirectory, const char* from, int toDirectory,
                             const char* to, int flags) {
  if (Fails("linkat")) return -1;
  // Looked up ahead of the real call, so that the lookup cannot disturb the errno of a failed
  // link.
  const ino_t source = SourceOf(fromDirectory, from, flags);
  const int result = real_.linkat(fromDirectory, from, toDirectory, to, flags);
  if (result == 0 && IsWatchedDirectory(toDirectory)) {
    Record({DiskEvent::Kind::Link, source, 0, {}, to, {}});
  }
  return result;
}

// Takes paths without a directory descriptor and records no event, even for names in the watched
// directory; the same goes for unlink.
int SystemCallFaults::link(const char* from, const char* to) {
  return Pass("link", [&] { return real_.link(from, to); });
}

int SystemCallFaults::unlinkat(int directory, const char* path, int flags) {
  const int result = Pass("unlinkat", [&] { return real_.unlinkat(directory, path, flags); });
  // The file's number stays in the maps, so writes through a descriptor still open are recorded
  // under it.
  if (result == 0 && IsWatchedDirectory(directory)) {
    Record({DiskEvent::Kind::Unlink, 0, 0, {}, path, {}});
  }
  return result;
}

int SystemCallFaults::unlink(const char* path) {
  return Pass("unlink", [&] { return real_.unlink(path); });
}

// Owner, mode and extended attributes have no kind of DiskEvent, so these changes are counted but
// do not appear in Events().
int SystemCallFaults::fchown(int fd, uid_t owner, gid_t group) {
  return Pass("fchown", [&] { return real_.fchown(fd, owner, group); });
}

int SystemCallFaults::fchmod(int fd, mode_t mode) {
  return Pass("fchmod", [&] { return real_.fchmod(fd, mode); });
}

int SystemCallFaults::flock(int fd, int operation) {
  return Pass("flock", [&] { return real_.flock(fd, operation); });
}

int SystemCallFaults::dup(int fd) {
  const int copy = Pass("dup", [&] { return real_.dup(fd); });
  if (copy >= 0 && Watched(fd)) {
    // Both descriptors now carry one file number, so a sync through either is recorded for the
    // same file.
    files_[copy] = Watched(fd);
    positions_[copy] = positions_[fd];
  }
  return copy;
}

int SystemCallFaults::socket(int domain, int type, int protocol) {
  return Pass("socket", [&] { return real_.socket(domain, type, protocol); });
}

int SystemCallFaults::bind(int fd, const struct sockaddr* address, socklen_t length) {
  return Pass("bind", [&] { return real_.bind(fd, address, length); });
}

ssize_t SystemCallFaults::flistxattr(int fd, char* list, std::size_t size) {
  return Pass("flistxattr", [&] { return real_.flistxattr(fd, list, size); });
}

// `name` is the attribute's; FailEvery matches the call's name, "fgetxattr".
ssize_t SystemCallFaults::fgetxattr(int fd, const char* name, void* value, std::size_t size) {
  return Pass("fgetxattr", [&] { return real_.fgetxattr(fd, name, value, size); });
}

ssize_t SystemCallFaults::lgetxattr(const char* path, const char* name, void* value,
                                    std::size_t size) {
  return Pass("lgetxattr", [&] { return real_.lgetxattr(path, name, value, size); });
}

int SystemCallFaults::fsetxattr(int fd, const char* name, const void* value, std::size_t size,
                                int flags) {
  return Pass("fsetxattr", [&] { return real_.fsetxattr(fd, name, value, size, flags); });
}

int SystemCallFaults::fremovexattr(int fd, const char* name) {
  return Pass("fremovexattr", [&] { return real_.fremovexattr(fd, name); });
}
