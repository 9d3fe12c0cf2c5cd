#include "FilePaths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace os::ini {

namespace {

// As many hops as the kernel itself follows before it gives up with ELOOP.
constexpr int kMaxLinkHops = 40;

// The rule the kernel applies to links with fs.protected_symlinks, which this resolution
// bypasses by reading links itself: in a sticky world-writable directory such as /tmp, a link
// is followed only by its owner or when it belongs to the directory's owner. Anybody else's
// link there may be a trap laid for whoever writes through it. `linkStatus` is the link's own.
int MayFollow(const std::string& link, const struct stat& linkStatus) {
  struct stat directoryStatus {};
  if (::stat(DirectoryOf(link).c_str(), &directoryStatus) != 0) return errno;
  const bool shared = (directoryStatus.st_mode & S_ISVTX) && (directoryStatus.st_mode & S_IWOTH);
  if (!shared || linkStatus.st_uid == ::geteuid() || linkStatus.st_uid == directoryStatus.st_uid) {
    return 0;
  }
  return EACCES;
}

}  // namespace

int ResolveLinks(const std::string& path, std::string& target) {
  std::optional<struct stat> status;
  return ResolveLinks(path, target, status);
}

// One lstat() per hop tells a link from the file to write and gives the status of either.
int ResolveLinks(const std::string& path, std::string& target, std::optional<struct stat>& status) {
  target = path;
  status.reset();
  for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
    struct stat entry {};
    if (::lstat(target.c_str(), &entry) != 0) {
      // Nothing there yet: this is the file to write.
      return errno == ENOENT ? 0 : errno;
    }
    if (!S_ISLNK(entry.st_mode)) {
      status = entry;
      return 0;
    }
    if (int error = MayFollow(target, entry)) return error;
    char text[PATH_MAX];
    ssize_t length = ::readlink(target.c_str(), text, sizeof text);
    if (length < 0) {
      // The link was replaced or removed since the lstat: look at the entry again.
      if (errno == EINVAL || errno == ENOENT) continue;
      return errno;
    }
    if (static_cast<std::size_t>(length) == sizeof text) return ENAMETOOLONG;
    std::string linked(text, static_cast<std::size_t>(length));
    std::size_t slash = target.rfind('/');
    if (linked.starts_with('/') || slash == std::string::npos) {
      target = std::move(linked);
    } else {
      target = target.substr(0, slash + 1) + linked;
    }
  }
  return ELOOP;
}

int CheckDirectory(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return errno;
  return S_ISDIR(status.st_mode) ? 0 : ENOTDIR;
}

std::string DirectoryOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace os::ini
