#pragma once
// Serialises the read-modify-replace of files in one directory among the processes that use
// this engine. Replacing by rename would otherwise let the last of two writers win and lose
// the other's key. The lock is an flock() on the directory, released when the object goes.

#include <string>

#include "UniqueFd.h"

namespace os::ini {

class DirectoryLock {
 public:
  // Waits for the lock on `directory`. Returns 0 when it is held, and also when the directory
  // exists but cannot be locked (it cannot be opened for reading): the write goes on without
  // it. Otherwise an errno value, such as ENOENT or ENOTDIR for a missing directory.
  int Acquire(const std::string& directory);
  bool Held() const { return fd_.valid(); }

 private:
  UniqueFd fd_;
};

}  // namespace os::ini
