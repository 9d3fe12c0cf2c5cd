#include "DirectoryLock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <algorithm>
#include <cerrno>
#include <thread>

namespace os::ini {

namespace {

constexpr std::chrono::milliseconds kLongestPause{16};

}  // namespace

int DirectoryLock::Acquire(const FilePlace& place, std::chrono::milliseconds longestWait) {
  fd_ = UniqueFd(OpenDirectoryForReading(place));
  if (!fd_.valid()) return errno == EACCES ? 0 : errno;
  const auto deadline = std::chrono::steady_clock::now() + longestWait;
  for (std::chrono::milliseconds pause{1};; pause = std::min(pause * 2, kLongestPause)) {
    if (RetryOnEintr([&] { return ::flock(fd_.get(), LOCK_EX | LOCK_NB); }) == 0) return 0;
    if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(pause);
  }
  const int error = errno;
  fd_ = UniqueFd();
  return error;
}

}  // namespace os::ini
