#pragma once
// Serialises the read-modify-replace of files in one directory among the processes that use
// this engine. Replacing by rename would otherwise let the last of two writers win and lose
// the other's key. The lock is an flock() on the directory, released when the object goes.

#include <chrono>

#include "FilePaths.h"
#include "UniqueFd.h"

namespace os::ini {

class DirectoryLock {
 public:
  // Engine writers hold the lock for one file replacement: milliseconds for a settings file of
  // the usual size, seconds for one near the largest the engine writes, which a waiter may
  // find several of ahead of it. Any account that may read the directory can take the lock,
  // though, and keep it: a write never goes on without it, so after this long it fails.
  static constexpr std::chrono::milliseconds kLongestWait{30000};

  // Waits for the lock on the directory of `place`, in turn with the other waiters (the
  // kernel's queue, never a poll that a busier process could win again and again). Returns 0
  // when it is held, and also when this account may not open the directory for reading, and
  // so may not lock it either. Otherwise an errno value: EWOULDBLOCK when someone keeps the
  // lock for `longestWait`.
  int Acquire(const FilePlace& place, std::chrono::milliseconds longestWait = kLongestWait);
  bool Held() const { return fd_.valid(); }

 private:
  UniqueFd fd_;
};

}  // namespace os::ini
