#include "FileIo.h"

#include <fcntl.h>

#include <cerrno>

#include "AtomicFile.h"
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

bool DescriptorPaths() {
  return posix::Sys().faccessat(AT_FDCWD, "/proc/self/fd", F_OK, 0) == 0;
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

namespace {

// A file read while another process rewrites it in place is read again, a few times at most.
constexpr int kReadAttempts = 5;

// Reads into all of `text`, shortened to what the file held.
int ReadInto(int fd, std::string& text) {
  std::size_t filled = 0;
  while (filled < text.size()) {
    const ssize_t got = RetryOnEintr(
        [&] { return posix::Sys().read(fd, text.data() + filled, text.size() - filled); });
    if (got < 0) return errno;
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  text.resize(filled);
  return 0;
}

bool SameContent(const struct stat& a, const struct stat& b) {
  return SameFile(a, b) && a.st_size == b.st_size && SameTime(a.st_mtim, b.st_mtim) &&
         SameTime(a.st_ctim, b.st_ctim);
}

}  // namespace

int ReadWholeFile(const FilePlace& place, std::string& text, struct stat& status) {
  // O_NONBLOCK: should a FIFO take the file's place after the walk, the open must not hang;
  // O_NOFOLLOW: nor may a link that took it lead elsewhere.
  UniqueFd fd(RetryOnEintr([&] {
    return posix::Sys().openat(place.directory.get(), place.name.c_str(),
                               O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW, 0);
  }));
  if (!fd.valid()) return errno == ELOOP ? EACCES : errno;
  for (int attempt = 1;; ++attempt) {
    if (posix::Sys().fstat(fd.get(), &status) != 0) return errno;
    if (!S_ISREG(status.st_mode)) return EACCES;
    if (status.st_size > kLargestFile) return EFBIG;
    text.resize(static_cast<std::size_t>(status.st_size));
    if (posix::Sys().lseek(fd.get(), 0, SEEK_SET) < 0) return errno;
    if (int error = ReadInto(fd.get(), text)) return error;
    struct stat after {};
    if (posix::Sys().fstat(fd.get(), &after) != 0) return errno;
    if (SameContent(after, status) || attempt == kReadAttempts) return 0;
  }
}

bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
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
