#pragma once
// Stands in front of the Linux backend's table of system calls: counts the calls, makes
// chosen ones fail with a chosen errno before they reach the system, and records what the
// calls that went through did to the files of one directory, for the crash model
// (CrashStates.h) to replay.

#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "os/posix/SystemCalls.h"

// What one call that went through did to the watched directory or a file in it.
struct DiskEvent {
  enum class Kind { Write, Truncate, Sync, Link, Rename, Unlink };
  Kind kind;
  ino_t inode = 0;     // Write, Truncate, Sync (the directory's own for a directory), Link
  off_t offset = 0;    // Write: where; Truncate: the new length
  std::string bytes;   // Write
  std::string name;    // Link, Rename (from), Unlink
  std::string to;      // Rename
};

class SystemCallFaults final : public os::posix::SystemCalls {
 public:
  // Watches the directory `directory` for the crash model.
  explicit SystemCallFaults(const std::string& directory);

  // Makes the call numbered `first` (counting every call from 1) fail with `code`, and every
  // later one too when `fromThenOn`.
  void FailFrom(int first, int code, bool fromThenOn);
  // Makes the calls named `name` fail with `code`: after the first `passing` of them, the
  // next `times` (every one when negative). The names are the calls' own ("read", "fsync",
  // ...), but for "fsync(directory)", a sync of the watched directory.
  void FailEvery(const std::string& name, int code, int passing = 0, int times = -1);
  void StopFailing() {
    first_ = 0;
    failingName_.clear();
  }

  int Calls() const { return static_cast<int>(names_.size()); }
  // The name of the `n`th call (from 1), for messages.
  const std::string& CallName(int n) const { return names_[static_cast<std::size_t>(n - 1)]; }
  // The calls that failed here, by number.
  const std::vector<int>& Failed() const { return failed_; }
  const std::vector<DiskEvent>& Events() const { return events_; }

  int open(const char* path, int flags, mode_t mode) override;
  int openat(int directory, const char* path, int flags, mode_t mode) override;
  int openat2(int directory, const char* path, const open_how& how) override;
  ssize_t read(int fd, void* buffer, std::size_t size) override;
  ssize_t write(int fd, const void* buffer, std::size_t size) override;
  ssize_t pwrite(int fd, const void* buffer, std::size_t size, off_t offset) override;
  off_t lseek(int fd, off_t offset, int whence) override;
  int fsync(int fd) override;
  int fdatasync(int fd) override;
  int ftruncate(int fd, off_t length) override;
  int fstat(int fd, struct stat* status) override;
  int fstatat(int directory, const char* path, struct stat* status, int flags) override;
  int lstat(const char* path, struct stat* status) override;
  int faccessat(int directory, const char* path, int mode, int flags) override;
  ssize_t readlinkat(int directory, const char* path, char* buffer, std::size_t size) override;
  int renameat(int fromDirectory, const char* from, int toDirectory, const char* to) override;
  int linkat(int fromDirectory, const char* from, int toDirectory, const char* to,
             int flags) override;
  int link(const char* from, const char* to) override;
  int unlinkat(int directory, const char* path, int flags) override;
  int unlink(const char* path) override;
  int fchown(int fd, uid_t owner, gid_t group) override;
  int fchmod(int fd, mode_t mode) override;
  int flock(int fd, int operation) override;
  int dup(int fd) override;
  int socket(int domain, int type, int protocol) override;
  int bind(int fd, const struct sockaddr* address, socklen_t length) override;
  ssize_t flistxattr(int fd, char* list, std::size_t size) override;
  ssize_t fgetxattr(int fd, const char* name, void* value, std::size_t size) override;
  ssize_t lgetxattr(const char* path, const char* name, void* value, std::size_t size) override;
  int fsetxattr(int fd, const char* name, const void* value, std::size_t size,
                int flags) override;
  int fremovexattr(int fd, const char* name) override;

 private:
  // Counts the call; true when it must fail, with errno set.
  bool Fails(const char* name);
  // Runs `call` on the system unless it must fail: then -1 with errno set.
  template <class Call>
  auto Pass(const char* name, Call call) -> decltype(call());

  // The inode of the open file `fd`; 0 when it is none of the watched directory's.
  ino_t Watched(int fd) const;
  bool IsWatchedDirectory(int fd) const;
  // Notes the open file `fd`: a file new to the directory when `made`.
  void Opened(int fd, bool made);
  void Record(DiskEvent event) { events_.push_back(std::move(event)); }
  // The inode named by a link source: "/proc/self/fd/N" or a name in the directory.
  ino_t SourceOf(int directory, const char* path, int flags) const;

  os::posix::SystemCalls& real_;
  dev_t device_ = 0;
  ino_t directory_ = 0;
  // The directory's files by numbers of their own: the system gives a removed file's inode
  // number to the next file made, which the crash model must tell apart. A file that was
  // there before the first call keeps its inode's number.
  std::map<ino_t, ino_t> numbers_;
  ino_t nextNumber_ = ino_t{1} << 60;
  std::map<int, ino_t> files_;      // the descriptors open on the directory's files
  std::map<int, off_t> positions_;  // where a write() on each lands
  std::vector<std::string> names_;
  std::vector<int> failed_;
  std::vector<DiskEvent> events_;
  int first_ = 0;
  std::string failingName_;
  int passing_ = 0;
  int times_ = 0;
  int code_ = 0;
  bool fromThenOn_ = false;
  os::posix::ScopedSystemCalls installed_{*this};
};
