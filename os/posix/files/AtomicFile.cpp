#include "AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "ExtendedAttributes.h"
#include "FileIo.h"
#include "HelperFiles.h"
#include "InPlaceWrite.h"
#include "UniqueFd.h"
#include "os/posix/SystemCalls.h"

namespace os::ini {

namespace {

constexpr mode_t kNewFileMode = 0666;  // the umask narrows it, as for any new file
// Files that will hold another file's content are made with no permission bits at all, and
// get the bits of that file before anything is written to them.
constexpr mode_t kClosedMode = 0;

// Returned when the file system or a missing /proc rules out unnamed files.
constexpr int kUnnamedUnavailable = -1;

int DirectoryOf(const FilePlace& place) {
  return place.directory.get();
}

// Owner, extended attributes and permissions go over before the content, so the content is
// never open to more accounts than the old file was; the access list goes before the bits,
// which alone would open a named draft to the accounts the list shuts out. An owner we may not
// give away (EPERM), or that this user namespace cannot name (EINVAL), stays ours. The content
// is durable before the file gets the file's name: a power cut after the rename must find it
// there.
int Fill(const FilePlace& place, int fd, std::string_view content, const struct stat* existing) {
  if (existing) {
    if (posix::Sys().fchown(fd, existing->st_uid, existing->st_gid) != 0 && errno != EPERM &&
        errno != EINVAL) {
      return errno;
    }
    if (int error = CopyExtendedAttributes(place, *existing, fd)) return error;
    if (posix::Sys().fchmod(fd, existing->st_mode & 07777) != 0) return errno;
  }
  if (int error = WriteAll(fd, content)) return error;
  return Sync(fd);
}

// The content goes into a file without a name, which gets a name only when it is complete:
// a writer killed while writing leaves nothing behind. Without /proc it could get none.
int PrepareUnnamed(const FilePlace& place, std::string_view content, const struct stat* existing,
                   UniqueFd& fd, std::string& name) {
  if (!DescriptorPaths()) return kUnnamedUnavailable;
  fd = UniqueFd(RetryOnEintr([&] {
    return posix::Sys().openat(DirectoryOf(place), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC,
                               existing ? kClosedMode : kNewFileMode);
  }));
  if (!fd.valid()) {
    return errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL ? kUnnamedUnavailable : errno;
  }
  if (int error = Fill(place, fd.get(), content, existing)) return error;
  const std::string self = PathOf(fd.get());
  int error = CreateDraft(place, name, [&](const std::string& draft) {
    return ErrorOf(posix::Sys().linkat(AT_FDCWD, self.c_str(), DirectoryOf(place), draft.c_str(),
                                       AT_SYMLINK_FOLLOW));
  });
  if (error) name.clear();
  return error;
}

int PrepareNamed(const FilePlace& place, std::string_view content, const struct stat* existing,
                 UniqueFd& fd, std::string& name) {
  if (int error = CreateDraft(place, name, [&](const std::string& draft) {
        fd = UniqueFd(RetryOnEintr([&] {
          return posix::Sys().openat(DirectoryOf(place), draft.c_str(),
                                     O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW,
                                     existing ? kClosedMode : kNewFileMode);
        }));
        return fd.valid() ? 0 : errno;
      })) {
    name.clear();
    return error;
  }
  return Fill(place, fd.get(), content, existing);
}

// A file beside the one at `place`, under a draft name, holding `content` durably, with the
// attributes of `existing` where given. On failure nothing is left behind.
int PrepareBeside(const FilePlace& place, std::string_view content, const struct stat* existing,
                  UniqueFd& fd, std::string& name) {
  int error = PrepareUnnamed(place, content, existing, fd, name);
  if (error == kUnnamedUnavailable) error = PrepareNamed(place, content, existing, fd, name);
  if (error && !name.empty()) posix::Sys().unlinkat(DirectoryOf(place), name.c_str(), 0);
  return error;
}

bool InGroup(gid_t group) {
  if (::getegid() == group) return true;
  std::vector<gid_t> groups(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)));
  const int count = ::getgroups(static_cast<int>(groups.size()), groups.data());
  return std::find(groups.begin(), groups.begin() + std::max(count, 0), group) !=
         groups.begin() + std::max(count, 0);
}

// Whether this account may give a new file the old one's owner and group.
bool MayGiveOwnership(const struct stat& existing) {
  const uid_t self = ::geteuid();
  return self == 0 || (self == existing.st_uid && InGroup(existing.st_gid));
}

// A file that cannot be written beside, but may be written itself: attributes a replacement
// cannot carry (an access list this account may not set, say), or a directory this account
// may not add to.
bool WritableInPlaceOnly(int error, const struct stat* existing) {
  return existing && (error == kAttributesNotCopied || error == EACCES || error == EPERM);
}

}  // namespace

WriteOutcome ReplaceFile(const FilePlace& place, std::string_view content,
                         const struct stat* existing) {
  if (existing && existing->st_nlink != 1) {
    // A file with another name is written in place, so that the other names go on naming
    // what they named. Not in a directory where any account may put a name, though: there,
    // another name may be a link another account made to a file of its choosing, which a
    // write in place would change; the name is replaced instead.
    bool shared = false;
    if (int error = IsSharedDirectory(place.directory.get(), shared)) return {error};
    if (!shared) return WriteInPlace(place, content, *existing);
    if (!MayGiveOwnership(*existing)) return {EPERM};
  } else if (existing && !MayGiveOwnership(*existing)) {
    // A new file in the old one's place keeps everything only when the writer may give it
    // the old owner and group.
    return WriteInPlace(place, content, *existing);
  }
  UniqueFd fd;
  std::string draft;
  WriteOutcome outcome;
  outcome.error = PrepareBeside(place, content, existing, fd, draft);
  if (WritableInPlaceOnly(outcome.error, existing)) return WriteInPlace(place, content, *existing);
  if (!outcome.error) {
    outcome.error = ErrorOf(posix::Sys().renameat(DirectoryOf(place), draft.c_str(),
                                                  DirectoryOf(place), place.name.c_str()));
  }
  if (outcome.error) {
    if (!draft.empty()) posix::Sys().unlinkat(DirectoryOf(place), draft.c_str(), 0);
    return outcome;
  }
  outcome.visible = true;
  outcome.error = SyncDirectory(place);
  // The rename changed the file's change time: describe the file as it now stands. Should
  // that fail, a signature that matches nothing makes the next reader read the file again.
  if (posix::Sys().fstat(fd.get(), &outcome.written) != 0) outcome.written = {};
  return outcome;
}

}  // namespace os::ini
