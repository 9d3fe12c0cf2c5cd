#pragma once
// Lock files in a directory of their own, put in front of the system's locks for as long as
// this lives, so that tests and benchmarks leave nothing in the machine's lock directory.

#include <string>

#include "TempDir.h"
#include "os/NamedLock.h"
#include "os/posix/locks/FileLocks.h"

class PrivateLocks {
 public:
  os::posix::FileLocks& Locks() { return locks_; }
  std::string Directory() const { return dir_.Path().string(); }

 private:
  TempDir dir_;
  os::posix::FileLocks locks_{dir_.Path().string()};
  os::ScopedLocks installed_{locks_};
};
