#pragma once
// The system calls through which the Linux backend touches files and locks, reached through
// one table that a test may put another in front of (as SQLite's table of system calls and
// LevelDB's Env): every failure the engine can meet can be made to happen, and every step it
// takes can be recorded. Each call has the system's own contract: -1 (or a null pointer) with
// errno set on failure.

#include <linux/openat2.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

namespace os::posix {

class SystemCalls {
 public:
  virtual ~SystemCalls() = default;

  virtual int open(const char* path, int flags, mode_t mode) = 0;
  virtual int openat(int directory, const char* path, int flags, mode_t mode) = 0;
  virtual int openat2(int directory, const char* path, const open_how& how) = 0;
  virtual ssize_t read(int fd, void* buffer, std::size_t size) = 0;
  virtual ssize_t write(int fd, const void* buffer, std::size_t size) = 0;
  virtual ssize_t pwrite(int fd, const void* buffer, std::size_t size, off_t offset) = 0;
  virtual off_t lseek(int fd, off_t offset, int whence) = 0;
  virtual int fsync(int fd) = 0;
  virtual int fdatasync(int fd) = 0;
  virtual int ftruncate(int fd, off_t length) = 0;
  virtual int fstat(int fd, struct stat* status) = 0;
  virtual int fstatat(int directory, const char* path, struct stat* status, int flags) = 0;
  virtual int lstat(const char* path, struct stat* status) = 0;
  virtual int faccessat(int directory, const char* path, int mode, int flags) = 0;
  virtual ssize_t readlinkat(int directory, const char* path, char* buffer, std::size_t size) = 0;
  virtual int renameat(int fromDirectory, const char* from, int toDirectory, const char* to) = 0;
  virtual int linkat(int fromDirectory, const char* from, int toDirectory, const char* to,
                     int flags) = 0;
  virtual int link(const char* from, const char* to) = 0;
  virtual int unlinkat(int directory, const char* path, int flags) = 0;
  virtual int unlink(const char* path) = 0;
  virtual int fchown(int fd, uid_t owner, gid_t group) = 0;
  virtual int fchmod(int fd, mode_t mode) = 0;
  virtual int flock(int fd, int operation) = 0;
  // Another descriptor of the open file of `fd`, closed on exec.
  virtual int dup(int fd) = 0;
  virtual int socket(int domain, int type, int protocol) = 0;
  virtual int bind(int fd, const struct sockaddr* address, socklen_t length) = 0;
  virtual ssize_t flistxattr(int fd, char* list, std::size_t size) = 0;
  virtual ssize_t fgetxattr(int fd, const char* name, void* value, std::size_t size) = 0;
  virtual ssize_t lgetxattr(const char* path, const char* name, void* value,
                            std::size_t size) = 0;
  virtual int fsetxattr(int fd, const char* name, const void* value, std::size_t size,
                        int flags) = 0;
  virtual int fremovexattr(int fd, const char* name) = 0;
};

// The table in use: the system's own, unless a test has put another in front.
SystemCalls& Sys();

// The system's own calls.
SystemCalls& RealSystemCalls();

// Puts `replacement` in front of the table in use for as long as it lives. Not for use while
// other threads make calls.
class ScopedSystemCalls {
 public:
  explicit ScopedSystemCalls(SystemCalls& replacement);
  ~ScopedSystemCalls();
  ScopedSystemCalls(const ScopedSystemCalls&) = delete;
  ScopedSystemCalls& operator=(const ScopedSystemCalls&) = delete;

 private:
  SystemCalls* previous_;
};

}  // namespace os::posix
