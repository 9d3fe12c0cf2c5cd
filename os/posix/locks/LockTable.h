#pragma once
// The named locks a process has open. Every handle to one lock file shares one entry, so the
// process holds one open file description per lock and its threads exclude one another there.

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "LockFiles.h"

namespace os::posix {

// The process's part of one named lock, shared by every handle to it.
struct ProcessLock {
  ProcessLock(std::string directory, std::string name, std::string fileName, mode_t mode,
              std::string chosen, FileId opened, int fd);
  ~ProcessLock();
  ProcessLock(const ProcessLock&) = delete;
  ProcessLock& operator=(const ProcessLock&) = delete;

  const std::string directory;
  const std::string name;  // the lock's name when the process first opened it
  const std::string fileName;
  const mode_t mode;  // the permission bits of the file, should it have to be made again
  // The place of the lock file that the description below is open on, the file, and the
  // description, which the process flocks (-1 in a child of fork until it first takes the
  // lock). They change only in the hands of the owning thread, and the descriptor's number
  // only then.
  std::string chosen;
  FileId opened;
  int fd;
  int guard = -1;     // the descriptor that holds the lock's guard while the process owns it
  bool fresh = true;  // the place has not been taken since the process came to it
  bool firm = false;  // the place stood firm when the process last took it

  std::mutex mutex;                  // guards the two fields below
  std::condition_variable released;  // signalled when the owner gives the lock up
  std::thread::id owner;             // the owning thread; none while it is free
  std::uint32_t entries = 0;         // how often the owner entered it
};

// The process's part of the lock `name`, whose file is in `directory`: the one it has already,
// else a new one on the file, opened or created with `mode`. Null with errno set when the file
// cannot be opened.
std::shared_ptr<ProcessLock> OpenProcessLock(const std::string& directory, const std::string& name,
                                             mode_t mode);

using Deadline = std::chrono::steady_clock::time_point;

// Takes the flock of `entry`, whose owner the calling thread has just become, waiting until
// `deadline` (none: without limit), then its guard where needed. When the lock file has
// meanwhile been removed or replaced for newcomers, the process lets it go and takes the one
// they use. Returns 0 or an errno value: ETIMEDOUT when another process kept the flock until the
// deadline.
int TakeProcessLock(ProcessLock& entry, std::optional<Deadline> deadline);

// Records the calling thread, which has just taken `entry`, as its owner; the caller holds
// entry.mutex. A thread that ends owning locks gives them up, as the system frees a mutex whose
// owning thread ends.
void BecomeOwner(const std::shared_ptr<ProcessLock>& entry);

// Frees `entry`, owned by the calling thread, for other threads and processes; the caller holds
// entry.mutex. Returns the thread's reference to the entry, to be let go of only after
// entry.mutex, since it may be the last.
std::shared_ptr<ProcessLock> StopOwning(ProcessLock& entry);

}  // namespace os::posix
