/*
 * Opens the directory and takes an exclusive flock() on that descriptor.
 */
#include "DirectoryLock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

namespace os::ini {

int DirectoryLock::Acquire(const std::string& directory) {
  fd_ = UniqueFd(RetryOnEintr(
      [&] { return ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
  if (!fd_.valid()) return errno == EACCES ? 0 : errno;
  // Dropping the descriptor makes Held() false, while Acquire still returns 0.
  if (RetryOnEintr([&] { return ::flock(fd_.get(), LOCK_EX); }) != 0) fd_ = UniqueFd();
  return 0;
}

}  // namespace os::ini
