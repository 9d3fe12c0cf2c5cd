/*
 * Forwards each call to the kernel through a table that can be swapped while the program runs. One
 * atomic pointer, shared by all threads, names the table in use: Sys() reads it, and a
 * ScopedSystemCalls changes it on construction and puts the earlier one back on destruction.
 * Results and errno pass through untouched, so retrying after EINTR is left to the caller.
 */
#include "SystemCalls.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>

namespace os::posix {

namespace {

// The leading :: in each body matters: without it the name would find the member itself, and the
// call would recurse.
class Real final : public SystemCalls {
 public:
  int open(const char* path, int flags, mode_t mode) override {
    // The system reads `mode` only when the flags can create a file (O_CREAT or O_TMPFILE).
    return ::open(path, flags, mode);
  }
  int openat(int directory, const char* path, int flags, mode_t mode) override {
    return ::openat(directory, path, flags, mode);
  }
  int openat2(int directory, const char* path, const open_how& how) override {
    // syscall() sets errno and returns -1 as a wrapper would; the size tells the kernel which
    // layout of open_how it is given.
    return static_cast<int>(::syscall(SYS_openat2, directory, path, &how, sizeof how));
  }
  ssize_t read(int fd, void* buffer, std::size_t size) override {
    return ::read(fd, buffer, size);
  }
  ssize_t write(int fd, const void* buffer, std::size_t size) override {
    return ::write(fd, buffer, size);
  }
  ssize_t pwrite(int fd, const void* buffer, std::size_t size, off_t offset) override {
    return ::pwrite(fd, buffer, size, offset);
  }
  off_t lseek(int fd, off_t offset, int whence) override { return ::lseek(fd, offset, whence); }
  int fsync(int fd) override { return ::fsync(fd); }
  int fdatasync(int fd) override { return ::fdatasync(fd); }
  int ftruncate(int fd, off_t length) override { return ::ftruncate(fd, length); }
  int fstat(int fd, struct stat* status) override { return ::fstat(fd, status); }
  int fstatat(int directory, const char* path, struct stat* status, int flags) override {
    return ::fstatat(directory, path, status, flags);
  }
  int lstat(const char* path, struct stat* status) override { return ::lstat(path, status); }
  int faccessat(int directory, const char* path, int mode, int flags) override {
    return ::faccessat(directory, path, mode, flags);
  }
  ssize_t readlinkat(int directory, const char* path, char* buffer, std::size_t size) override {
    return ::readlinkat(directory, path, buffer, size);
  }
  int renameat(int fromDirectory, const char* from, int toDirectory, const char* to) override {
    return ::renameat(fromDirectory, from, toDirectory, to);
  }
  int linkat(int fromDirectory, const char* from, int toDirectory, const char* to,
             int flags) override {
    return ::linkat(fromDirectory, from, toDirectory, to, flags);
  }
  int link(const char* from, const char* to) override { return ::link(from, to); }
  int unlinkat(int directory, const char* path, int flags) override {
    return ::unlinkat(directory, path, flags);
  }
  int unlink(const char* path) override { return ::unlink(path); }
  int fchown(int fd, uid_t owner, gid_t group) override { return ::fchown(fd, owner, group); }
  int fchmod(int fd, mode_t mode) override { return ::fchmod(fd, mode); }
  int flock(int fd, int operation) override { return ::flock(fd, operation); }
  // Plain dup() would leave the copy open across exec. Both descriptors share one open file, and
  // so its flock() lock; 0 asks for the lowest free number.
  int dup(int fd) override { return ::fcntl(fd, F_DUPFD_CLOEXEC, 0); }
  int socket(int domain, int type, int protocol) override {
    return ::socket(domain, type, protocol);
  }
  int bind(int fd, const struct sockaddr* address, socklen_t length) override {
    return ::bind(fd, address, length);
  }
  ssize_t flistxattr(int fd, char* list, std::size_t size) override {
    return ::flistxattr(fd, list, size);
  }
  ssize_t fgetxattr(int fd, const char* name, void* value, std::size_t size) override {
    return ::fgetxattr(fd, name, value, size);
  }
  ssize_t lgetxattr(const char* path, const char* name, void* value,
                    std::size_t size) override {
    return ::lgetxattr(path, name, value, size);
  }
  int fsetxattr(int fd, const char* name, const void* value, std::size_t size,
                int flags) override {
    return ::fsetxattr(fd, name, value, size, flags);
  }
  int fremovexattr(int fd, const char* name) override { return ::fremovexattr(fd, name); }
};

// A static inside the function is set up at first use, so even initialisers of globals elsewhere
// can call Sys().
std::atomic<SystemCalls*>& Current() {
  static std::atomic<SystemCalls*> current{&RealSystemCalls()};
  return current;
}

}  // namespace

SystemCalls& RealSystemCalls() {
  static Real real;
  return real;
}

SystemCalls& Sys() {
  // Acquire pairs with the release in ScopedSystemCalls, so a thread that sees a new table also
  // sees it fully built.
  return *Current().load(std::memory_order_acquire);
}

// Scopes nest if they end in reverse order: with B put over A, B's previous_ is A. Were A's scope
// to end first, B's would later put A back.
ScopedSystemCalls::ScopedSystemCalls(SystemCalls& replacement)
    : previous_(Current().exchange(&replacement, std::memory_order_acq_rel)) {}

ScopedSystemCalls::~ScopedSystemCalls() {
  Current().store(previous_, std::memory_order_release);
}

}  // namespace os::posix
