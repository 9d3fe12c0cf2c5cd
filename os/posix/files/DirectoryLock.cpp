#include "DirectoryLock.h"

#include <sys/file.h>

#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "FileIo.h"
#include "os/posix/SystemCalls.h"

namespace os::ini {

namespace {

// A wait for the lock that its caller may stop waiting for.
struct Wait {
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  bool abandoned = false;
  int error = 0;
};

// flock() has no deadline: the blocking wait happens in a thread of its own, on a descriptor
// of its own of the same open directory, whose lock is the caller's. A caller that stops
// waiting closes its descriptor; the thread lets go of the lock should it come after all.
int WaitInTurn(int fd, std::chrono::milliseconds longestWait) {
  const int own = posix::Sys().dup(fd);
  if (own < 0) return errno;
  auto wait = std::make_shared<Wait>();
  std::thread([wait, own] {
    const int result = RetryOnEintr([&] { return posix::Sys().flock(own, LOCK_EX); });
    const int error = result == 0 ? 0 : errno;
    std::lock_guard guard(wait->mutex);
    if (wait->abandoned && error == 0) posix::Sys().flock(own, LOCK_UN);
    ::close(own);
    wait->error = error;
    wait->done = true;
    wait->finished.notify_one();
  }).detach();
  std::unique_lock guard(wait->mutex);
  if (wait->finished.wait_for(guard, longestWait, [&] { return wait->done; })) return wait->error;
  wait->abandoned = true;
  return EWOULDBLOCK;
}

}  // namespace

int DirectoryLock::Acquire(const FilePlace& place, std::chrono::milliseconds longestWait) {
  fd_ = UniqueFd(OpenDirectoryForReading(place));
  if (!fd_.valid()) return errno == EACCES ? 0 : errno;
  int error = ErrorOf(RetryOnEintr([&] { return posix::Sys().flock(fd_.get(), LOCK_EX | LOCK_NB); }));
  if (error == EWOULDBLOCK) error = WaitInTurn(fd_.get(), longestWait);
  if (error) fd_ = UniqueFd();
  return error;
}

}  // namespace os::ini
