#include "FilePaths.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <deque>
#include <string_view>

#include "os/posix/SystemCalls.h"

namespace os::ini {

namespace {

// As many hops as the kernel itself follows before it gives up with ELOOP.
constexpr int kMaxLinkHops = 40;

bool Shared(const struct stat& directory) {
  return (directory.st_mode & S_ISVTX) && (directory.st_mode & S_IWOTH);
}

// The rule the kernel applies to links with fs.protected_symlinks: in a sticky world-writable
// directory such as /tmp, a link is followed only by its owner or when it belongs to the
// directory's owner. Anybody else's link there may be a trap laid for whoever reads or writes
// through it.
int MayFollow(int directory, const struct stat& link) {
  struct stat status {};
  if (posix::Sys().fstat(directory, &status) != 0) return errno;
  return !Shared(status) || link.st_uid == ::geteuid() || link.st_uid == status.st_uid ? 0 : EACCES;
}

// Puts the components of `text` in front of `components`, in order.
void PushComponents(std::string_view text, std::deque<std::string>& components) {
  std::deque<std::string> found;
  while (!text.empty()) {
    const std::size_t slash = text.find('/');
    const std::string_view component = text.substr(0, slash);
    if (!component.empty() && component != ".") found.emplace_back(component);
    text.remove_prefix(slash == std::string_view::npos ? text.size() : slash + 1);
  }
  components.insert(components.begin(), found.begin(), found.end());
}

int OpenRoot(bool absolute, UniqueFd& directory, std::string& walked) {
  directory = UniqueFd(posix::Sys().open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC, 0));
  walked = absolute ? "" : ".";
  return directory.valid() ? 0 : errno;
}

// The usual case in one call: a path whose directories hold no link, which the kernel walks
// itself and refuses (ELOOP) at the first link, for the walk below to follow by the owner
// rule. Returns 0 with `place` set; ELOOP, or ENOSYS where the kernel has no openat2, when the
// walk below must decide; or another errno value.
int OpenLinkFreePlace(const std::string& path, FilePlace& place) {
  const std::size_t slash = path.rfind('/');
  const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
  if (name.empty() || name == "." || name == "..") return ELOOP;  // for the walk to sort out
  const std::string directory = slash == std::string::npos ? "."
                                : slash == 0               ? "/"
                                                           : path.substr(0, slash);
  open_how how{};
  how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
  how.resolve = RESOLVE_NO_SYMLINKS;
  UniqueFd opened(
      RetryOnEintr([&] { return posix::Sys().openat2(AT_FDCWD, directory.c_str(), how); }));
  if (!opened.valid()) return errno;
  struct stat status {};
  if (posix::Sys().fstatat(opened.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno != ENOENT) return errno;
    place = {std::move(opened), name, WalkedText(path), std::nullopt};
    return 0;
  }
  if (S_ISLNK(status.st_mode)) return ELOOP;
  place = {std::move(opened), name, WalkedText(path), status};
  return 0;
}

}  // namespace

// The walk writes "" or "." and then "/" and each component.
std::string WalkedText(const std::string& path) {
  std::deque<std::string> components;
  PushComponents(path, components);
  std::string walked = path.starts_with('/') ? "" : ".";
  for (const std::string& component : components) walked += "/" + component;
  return walked;
}

int OpenPlace(const std::string& path, FilePlace& place) {
  if (path.empty()) return ENOENT;
  if (int error = OpenLinkFreePlace(path, place); error != ELOOP && error != ENOSYS) {
    return error;
  }
  UniqueFd directory;
  std::string walked;
  if (int error = OpenRoot(path.starts_with('/'), directory, walked)) return error;
  std::deque<std::string> components;
  PushComponents(path, components);
  for (int hops = 0; !components.empty();) {
    const std::string name = std::move(components.front());
    components.pop_front();
    // O_PATH with O_NOFOLLOW opens a link itself: what is checked below is what was opened.
    UniqueFd entry(RetryOnEintr(
        [&] { return posix::Sys().openat(directory.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC, 0); }));
    struct stat status {};
    if (!entry.valid()) {
      if (errno != ENOENT || !components.empty()) return errno;
      place = {std::move(directory), name, walked + "/" + name, std::nullopt};
      return 0;
    }
    if (posix::Sys().fstat(entry.get(), &status) != 0) return errno;
    if (S_ISLNK(status.st_mode)) {
      if (++hops > kMaxLinkHops) return ELOOP;
      if (int error = MayFollow(directory.get(), status)) return error;
      char text[PATH_MAX];
      const ssize_t length = posix::Sys().readlinkat(entry.get(), "", text, sizeof text);
      if (length < 0) return errno;
      if (static_cast<std::size_t>(length) == sizeof text) return ENAMETOOLONG;
      const std::string_view linked(text, static_cast<std::size_t>(length));
      if (linked.starts_with('/')) {
        if (int error = OpenRoot(true, directory, walked)) return error;
      }
      PushComponents(linked, components);
      continue;
    }
    if (components.empty()) {
      place = {std::move(directory), name, walked + "/" + name, status};
      return 0;
    }
    if (!S_ISDIR(status.st_mode)) return ENOTDIR;
    directory = std::move(entry);
    walked += "/" + name;
  }
  return EISDIR;  // nothing but the start: "/" or "."
}

int RefreshStatus(FilePlace& place) {
  struct stat status {};
  if (posix::Sys().fstatat(place.directory.get(), place.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) ==
      0) {
    place.status = status;
    return 0;
  }
  place.status.reset();
  return errno == ENOENT ? 0 : errno;
}

int IsSharedDirectory(int directory, bool& shared) {
  struct stat status {};
  if (posix::Sys().fstat(directory, &status) != 0) return errno;
  shared = Shared(status);
  return 0;
}

int OpenDirectoryForReading(const FilePlace& place) {
  return RetryOnEintr(
      [&] { return posix::Sys().openat(place.directory.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0); });
}

}  // namespace os::ini
