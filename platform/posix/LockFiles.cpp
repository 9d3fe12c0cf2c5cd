#include "LockFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>

namespace os::posix {

namespace {

constexpr std::string_view kLockFilePrefix = "namedlock.";
// Lock files are made under a name of this form first; it never matches a lock file's name.
constexpr std::string_view kDraftPrefix = "namedlock-new.";
constexpr std::string_view kNamespaces[] = {"Global\\", "Local\\"};
constexpr char kHexDigits[] = "0123456789ABCDEF";

// Never follow a link planted under the lock's name, and never wait for a writer when someone
// has put a FIFO there; O_NONBLOCK does not change how flock waits.
constexpr int kOpenFlags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;

bool NeedsEscape(unsigned char c) {
  return c < 0x20 || c == 0x7F || c == '/' || c == '%' || c == '~';
}

std::uint64_t Fnv1a64(std::string_view text) {
  std::uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : text) {
    hash = (hash ^ c) * 1099511628211ull;
  }
  return hash;
}

std::string Hex(std::uint64_t value) {
  std::string digits(16, '0');
  for (auto digit = digits.rbegin(); digit != digits.rend(); ++digit, value >>= 4) {
    *digit = kHexDigits[value & 0xF];
  }
  return digits;
}

// Where a file name longer than a directory entry allows is cut: not inside a UTF-8 sequence,
// so the beginning stays readable, and not inside an escape, so it stays unambiguous.
std::size_t CutPosition(const std::string& fileName, std::size_t limit) {
  std::size_t cut = limit;
  while (cut > 0 && (static_cast<unsigned char>(fileName[cut]) & 0xC0) == 0x80) --cut;
  if (fileName[cut - 1] == '%') return cut - 1;
  if (fileName[cut - 2] == '%') return cut - 2;
  return cut;
}

// Only a regular file can stand for a lock.
int AcceptRegularFile(int fd) {
  struct stat status {};
  int error = EINVAL;
  if (fstat(fd, &status) != 0) {
    error = errno;
  } else if (S_ISREG(status.st_mode)) {
    return fd;
  }
  close(fd);
  errno = error;
  return -1;
}

// Makes the lock file appear with its final permission bits: it is created under a draft name
// and linked into place. Created in place, a strict umask would hide it from other accounts
// until fchmod, and one of them opening it just then would find no usable lock. link never
// replaces a file: EEXIST means another process published the lock file first.
int PublishLockFile(const std::string& directory, const std::string& path, mode_t mode) {
  static std::atomic<std::uint32_t> sequence{0};
  for (;;) {
    const std::string draft = directory + "/" + std::string(kDraftPrefix) +
                              std::to_string(getpid()) + "." + std::to_string(sequence++);
    int fd = open(draft.c_str(), kOpenFlags | O_CREAT | O_EXCL, mode);
    if (fd < 0) {
      if (errno == EEXIST) continue;  // left by an ended process whose id has come round again
      return -1;
    }
    int result = fchmod(fd, mode);
    if (result == 0) result = link(draft.c_str(), path.c_str());
    const int error = errno;
    unlink(draft.c_str());
    if (result == 0) return fd;
    close(fd);
    errno = error;
    return -1;
  }
}

}  // namespace

std::string LockFileName(std::string_view name) {
  for (std::string_view space : kNamespaces) {
    if (name.starts_with(space)) {
      name.remove_prefix(space.size());
      break;
    }
  }
  std::string fileName(kLockFilePrefix);
  for (unsigned char c : name) {
    if (NeedsEscape(c)) {
      fileName += '%';
      fileName += kHexDigits[c >> 4];
      fileName += kHexDigits[c & 0xF];
    } else {
      fileName += static_cast<char>(c);
    }
  }
  if (fileName.size() <= NAME_MAX) return fileName;
  const std::string digest = "~" + Hex(Fnv1a64(name));
  fileName.resize(CutPosition(fileName, NAME_MAX - digest.size()));
  return fileName + digest;
}

int OpenLockFile(const std::string& directory, const std::string& fileName, mode_t mode) {
  const std::string path = directory + "/" + fileName;
  for (;;) {
    // Open first and create only what is missing: with fs.protected_regular an O_CREAT open of
    // another account's file in a sticky directory fails even though the file exists.
    int fd = open(path.c_str(), kOpenFlags);
    if (fd >= 0) return AcceptRegularFile(fd);
    if (errno != ENOENT) return -1;
    fd = PublishLockFile(directory, path, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
}

}  // namespace os::posix
