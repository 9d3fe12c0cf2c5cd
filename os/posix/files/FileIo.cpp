#include "FileIo.h"

#include <cerrno>

#include "UniqueFd.h"
#include "os/posix/SystemCalls.h"

namespace os::ini {

int ErrorOf(int result) {
  return result == 0 ? 0 : errno;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string PathOf(int fd) {
  return "/proc/self/fd/" + std::to_string(fd);
}

int WriteAll(int fd, std::string_view content) {
  while (!content.empty()) {
    const ssize_t written = RetryOnEintr(
        [&] { return posix::Sys().write(fd, content.data(), content.size()); });
    if (written < 0) return errno;
    content.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

int WriteAllAt(int fd, std::string_view content, off_t offset) {
  while (!content.empty()) {
    const ssize_t written = RetryOnEintr(
        [&] { return posix::Sys().pwrite(fd, content.data(), content.size(), offset); });
    if (written < 0) return errno;
    content.remove_prefix(static_cast<std::size_t>(written));
    offset += written;
  }
  return 0;
}

int ReadAll(int fd, std::string& content) {
  content.clear();
  char block[65536];
  for (;;) {
    const ssize_t got = RetryOnEintr([&] { return posix::Sys().read(fd, block, sizeof block); });
    if (got < 0) return errno;
    if (got == 0) return 0;
    content.append(block, static_cast<std::size_t>(got));
  }
}

int Sync(int fd) {
  return ErrorOf(RetryOnEintr([&] { return posix::Sys().fsync(fd); }));
}

int SyncDirectory(const FilePlace& place) {
  UniqueFd fd(OpenDirectoryForReading(place));
  // A directory this account may not read is one whose names it cannot sync either; the
  // file system's own commit makes them durable within seconds.
  if (!fd.valid()) return errno == EACCES ? 0 : errno;
  const int error = Sync(fd.get());
  return error == EINVAL ? 0 : error;
}

}  // namespace os::ini

namespace os::ini {

int Overwrite(int fd, std::string_view content, std::size_t unchanged) {
  if (int error = WriteAllAt(fd, content.substr(unchanged), static_cast<off_t>(unchanged))) {
    return error;
  }
  if (posix::Sys().ftruncate(fd, static_cast<off_t>(content.size())) != 0) return errno;
  return Sync(fd);
}

}  // namespace os::ini
