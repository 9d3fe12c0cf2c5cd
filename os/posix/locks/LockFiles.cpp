#include "LockFiles.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <thread>

#include "os/posix/SystemCalls.h"
#include "os/posix/files/AccessLists.h"
#include "os/posix/files/RandomNames.h"

namespace os::posix {

namespace {

constexpr std::string_view kLockFilePrefix = "namedlock.";
// Lock files are made under a name of this form first; it never matches a lock file's name.
constexpr std::string_view kDraftPrefix = "namedlock-new.";
constexpr std::string_view kNamespaces[] = {"Global\\", "Local\\"};
constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr int kTakenByOther = -2;
constexpr std::string_view kGuardPrefix = "namedlock.";
constexpr std::chrono::milliseconds kLongestGuardPause{16};
// How often a place whose open fails while a usable lock file stands there is looked at again
// before it is passed over: its maker may be changing it back and forth.
constexpr int kLooksAtAChangingPlace = 3;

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

// Whether the entry described by `status` can stand for a lock with the permission bits `mode`:
// a regular file with exactly those bits and no access list that could deny them to an account.
// Every account decides from the same facts, root included, so all of them pass over an entry
// planted in the lock's place and meet at the same next candidate.
bool Usable(const struct stat& status, mode_t mode, bool hasAccessList) {
  return S_ISREG(status.st_mode) && (status.st_mode & 07777) == mode && !hasAccessList;
}

// 1 when the open descriptor `fd` is a usable lock file, 0 when it is not, -1 with errno set
// when that cannot be told. Sets `opened` to the file.
int IsUsable(int fd, mode_t mode, FileId& opened) {
  struct stat status {};
  if (Sys().fstat(fd, &status) != 0) return -1;
  opened = {status.st_dev, status.st_ino};
  return Usable(status, mode, HasAccessList(fd)) ? 1 : 0;
}

// Whether the entry at `path`, which this account could not open, is one that no account may
// use: then everybody passes over it. A usable file that cannot be opened (too many open
// files, say) is an error, not a reason to go elsewhere.
bool UnusableForAll(const std::string& path, mode_t mode) {
  struct stat status {};
  return Sys().lstat(path.c_str(), &status) == 0 && !Usable(status, mode, HasAccessList(path));
}

// Whether an open of a lock file failed because of another account: its owner holds a lease on
// it (only a file's owner may), and every open that would break the lease fails at once. Such
// a place is passed over like anything else planted there, never a reason to work unlocked.
bool HeldByLease(int error) {
  return error == EWOULDBLOCK || error == EAGAIN;
}

// Whether the entry at `path` is passed over by whoever comes to it now.
bool PassedOver(const std::string& path, mode_t mode) {
  if (UnusableForAll(path, mode)) return true;
  const int fd = Sys().open(path.c_str(), kOpenFlags, 0);
  if (fd >= 0) {
    ::close(fd);
    return false;
  }
  return HeldByLease(errno);
}

// Makes the lock file appear with its final permission bits: it is created under a draft name
// and linked into place. Created in place, a strict umask would hide it from other accounts
// until fchmod, and one of them opening it just then would find no usable lock. The draft name
// is random, so nothing planted can stand in its way; link never replaces a file: EEXIST means
// another process published a lock file first, or something was planted there meanwhile.
// Sets `opened` to the file made.
int PublishLockFile(const std::string& directory, const std::string& path, mode_t mode,
                    FileId& opened) {
  for (;;) {
    const std::string draft = directory + "/" + std::string(kDraftPrefix) + RandomHexDigits();
    int fd = Sys().open(draft.c_str(), kOpenFlags | O_CREAT | O_EXCL, mode);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return -1;
    }
    struct stat status {};
    int result = Sys().fchmod(fd, mode);
    if (result == 0) result = Sys().fstat(fd, &status);
    if (result == 0) result = Sys().link(draft.c_str(), path.c_str());
    opened = {status.st_dev, status.st_ino};
    const int error = errno;
    Sys().unlink(draft.c_str());
    if (result == 0) return fd;
    ::close(fd);
    errno = error;
    return -1;
  }
}

// Whether an open failed in a way the entry's maker can cause: by changing its bits, putting a
// link or something else in its place. Anything else (no descriptors or memory left, the
// disk) is the system's failure.
bool ChangedByItsMaker(int error) {
  return error == EACCES || error == EPERM || error == ELOOP || error == ENXIO ||
         error == EISDIR || error == ENODEV;
}

// Opens or creates the lock file at `path`: the descriptor with `opened` set to its file, -1
// with errno set, or kTakenByOther when the entry there cannot stand for a lock.
int OpenCandidate(const std::string& directory, const std::string& path, mode_t mode,
                  FileId& opened) {
  for (int looks = 1;; ++looks) {
    // Open first and create only what is missing: with fs.protected_regular an O_CREAT open of
    // another account's file in a sticky directory fails even though the file exists.
    int fd = Sys().open(path.c_str(), kOpenFlags, 0);
    if (fd >= 0) {
      const int usable = IsUsable(fd, mode, opened);
      const int error = errno;
      if (usable == 1) return fd;
      ::close(fd);
      errno = error;
      return usable == 0 ? kTakenByOther : -1;
    }
    if (HeldByLease(errno)) return kTakenByOther;
    if (errno != ENOENT) {
      const int error = errno;
      if (UnusableForAll(path, mode)) return kTakenByOther;
      // The open failed, yet a usable lock file stands there now: its maker changed it
      // between the two looks. Never a reason to go on without the lock: looked at again,
      // and passed over should it keep changing.
      if (!ChangedByItsMaker(error)) {
        errno = error;
        return -1;
      }
      if (looks == kLooksAtAChangingPlace) return kTakenByOther;
      continue;
    }
    fd = PublishLockFile(directory, path, mode, opened);
    if (fd >= 0 || errno != EEXIST) return fd;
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

std::string LockCandidateName(const std::string& fileName, std::uint32_t candidate) {
  if (candidate == 0) return fileName;
  const std::string suffix = "~" + std::to_string(candidate);
  return fileName.substr(0, NAME_MAX - suffix.size()) + suffix;
}

int OpenLockFile(const std::string& directory, const std::string& fileName, mode_t mode,
                 std::string& chosen, FileId& opened) {
  for (std::uint32_t candidate = 0; candidate < kLockPlaces; ++candidate) {
    chosen = LockCandidateName(fileName, candidate);
    const int fd = OpenCandidate(directory, directory + "/" + chosen, mode, opened);
    if (fd != kTakenByOther) return fd;
  }
  errno = kLockPlacesTaken;
  return -1;
}

Standing StandingOf(const FileId& opened, const std::string& directory, const std::string& fileName,
                    const std::string& chosen, mode_t mode) {
  // The places before the chosen one, which are none when it is the first.
  for (std::uint32_t candidate = 0; chosen != fileName && candidate < kLockPlaces; ++candidate) {
    const std::string name = LockCandidateName(fileName, candidate);
    if (name == chosen) break;
    if (!PassedOver(directory + "/" + name, mode)) return Standing::kMoved;
  }
  // When the place still names the opened file, what lstat says of it is the file's present
  // owner and bits.
  struct stat named {};
  if (Sys().lstat((directory + "/" + chosen).c_str(), &named) != 0 || named.st_dev != opened.device ||
      named.st_ino != opened.inode || !Usable(named, mode, false)) {
    return Standing::kMoved;
  }
  const bool ownedByTrusted = named.st_uid == 0 || named.st_uid == ::geteuid();
  return ownedByTrusted && chosen == fileName ? Standing::kFirm : Standing::kFragile;
}

bool StillFirm(int fd, mode_t mode) {
  struct stat status {};
  return Sys().fstat(fd, &status) == 0 && status.st_nlink > 0 &&
         (status.st_uid == 0 || status.st_uid == ::geteuid()) && Usable(status, mode, false);
}

std::string GuardName(const std::string& directory, const std::string& fileName) {
  const std::string key = directory + "/" + fileName;
  return std::string(kGuardPrefix) + Hex(Fnv1a64(key)) + Hex(Fnv1a64(key + "#"));
}

int HoldGuard(const std::string& directory, const std::string& fileName) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // An abstract name: it has no file, owner or permissions to plant or change, and the kernel
  // frees it with the last descriptor of its socket.
  const std::string name = GuardName(directory, fileName);
  name.copy(address.sun_path + 1, sizeof address.sun_path - 1);
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  const int fd = Sys().socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  for (std::chrono::milliseconds pause{1};; pause = std::min(pause * 2, kLongestGuardPause)) {
    if (Sys().bind(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0) return fd;
    if (errno != EADDRINUSE) break;
    std::this_thread::sleep_for(pause);
  }
  const int error = errno;
  ::close(fd);
  errno = error;
  return -1;
}

}  // namespace os::posix
