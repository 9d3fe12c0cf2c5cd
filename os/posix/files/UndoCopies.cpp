#include "UndoCopies.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <vector>

#include "AccessLists.h"
#include "AtomicFile.h"
#include "DirectoryLock.h"
#include "ExtendedAttributes.h"
#include "FileIo.h"
#include "HelperFiles.h"
#include "os/posix/SystemCalls.h"

namespace os::ini {

namespace {

// Made with no permission bits at all; the copy gets the file's before anything is written.
constexpr mode_t kClosedMode = 0;

// The first word of a copy; the device, the inode and the length of the content follow on its
// first line.
constexpr std::string_view kUndoTag = "safeini-undo";
// Room for the first line of a copy, beyond the content.
constexpr off_t kLongestUndoHeader = 100;

int DirectoryOf(const FilePlace& place) {
  return place.directory.get();
}

// Where the `candidate`th copy of the old content of the file `name` may be kept. The places
// are fixed, so that whoever comes after a killed writer finds its copy; something planted at
// one is passed over for the next.
std::string UndoName(const std::string& name, unsigned candidate) {
  std::string undo = HelperPrefix(name) + "undo";
  if (candidate > 0) undo += "~" + std::to_string(candidate);
  return undo;
}

std::string UndoHeader(const struct stat& file, std::size_t length) {
  return std::string(kUndoTag) + " " + std::to_string(file.st_dev) + " " +
         std::to_string(file.st_ino) + " " + std::to_string(length) + "\n";
}

// Whether the account `account` belongs to the group `group`, as the account database says.
bool MemberOf(uid_t account, gid_t group) {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(account, &entry, buffer.data(), buffer.size(), &found) != 0 || !found) {
    return false;
  }
  if (found->pw_gid == group) return true;
  std::vector<gid_t> groups(64);
  for (;;) {
    int count = static_cast<int>(groups.size());
    if (::getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) >= 0) {
      groups.resize(static_cast<std::size_t>(count));
      return std::find(groups.begin(), groups.end(), group) != groups.end();
    }
    if (count <= static_cast<int>(groups.size())) return false;
    groups.resize(static_cast<std::size_t>(count));
  }
}

// Whether the copy `copy` may be put back into the file `file`: only when the account that
// owns it may write the file itself, by the file's permission bits (root; the file's owner;
// a member of the file's group when the group may write it; anybody when all may), and when
// nobody else could have changed it (no account outside those may write the copy). Putting
// such a copy back writes nothing its owner could not write anyway. A copy that only shares
// the file's group, as any file made in a setgid directory does, is never enough; and on a
// file with an access list, which may deny a member of its group what the bits grant, only
// root's and the owner's copies count. A copy whose access list is not the file's own (one it
// inherited from its directory, or one set on it since) may let in a writer the file shuts out,
// and is never enough either.
bool TrustedCopy(const struct stat& copy, const std::string& copyList, const struct stat& file,
                 const std::string& fileList) {
  if (!S_ISREG(copy.st_mode) || copy.st_nlink != 1 || copyList != fileList) return false;
  const bool fileHasAccessList = !fileList.empty();
  const bool groupWrites = file.st_mode & S_IWGRP;
  if ((copy.st_mode & S_IWGRP) && !(copy.st_gid == file.st_gid && groupWrites)) return false;
  if ((copy.st_mode & S_IWOTH) && !(file.st_mode & S_IWOTH)) return false;
  const uid_t owner = copy.st_uid;
  if (owner == 0) return true;
  if (owner == file.st_uid) return file.st_mode & S_IWUSR;
  if (fileHasAccessList) return false;
  if (MemberOf(owner, file.st_gid)) return groupWrites;
  return file.st_mode & S_IWOTH;
}

// The old content that the copy `undoName` holds for the file `file`, if it is a copy that
// may be put back. Returns false when it is none.
bool ReadCopy(const FilePlace& place, const std::string& undoName, const struct stat& file,
              const std::string& fileList, UniqueFd& undo, std::string& old) {
  // Opened for writing too: a copy this account could not let go of is never put back.
  undo = UniqueFd(RetryOnEintr([&] {
    return posix::Sys().openat(DirectoryOf(place), undoName.c_str(),
                               O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0);
  }));
  struct stat copy {};
  if (!undo.valid() || posix::Sys().fstat(undo.get(), &copy) != 0) return false;
  const std::optional<std::string> copyList = posix::AccessListOf(undo.get());
  if (!copyList || !TrustedCopy(copy, *copyList, file, fileList) ||
      copy.st_size > kLargestFile + kLongestUndoHeader) {
    return false;
  }
  std::string bytes;
  if (ReadAll(undo.get(), bytes) != 0) return false;
  const std::size_t lineEnd = bytes.find('\n');
  if (lineEnd == std::string::npos) return false;
  old = bytes.substr(lineEnd + 1);
  return bytes.compare(0, lineEnd + 1, UndoHeader(file, old.size())) == 0;
}

// What stands at `name` beside the file, if anything. Returns false, with errno set, when
// nothing does or that cannot be told.
bool Look(const FilePlace& place, const std::string& name, struct stat& status) {
  return posix::Sys().fstatat(DirectoryOf(place), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) ==
         0;
}

// Opens the copy's file: unnamed where the file system allows and /proc can give it a name,
// otherwise under a draft name that `draft` is set to.
int OpenCopy(const FilePlace& place, UniqueFd& undo, std::string& draft) {
  if (DescriptorPaths()) {
    undo = UniqueFd(RetryOnEintr([&] {
      return posix::Sys().openat(DirectoryOf(place), ".", O_TMPFILE | O_RDWR | O_CLOEXEC,
                                 kClosedMode);
    }));
    if (undo.valid()) return 0;
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
  }
  return CreateDraft(place, draft, [&](const std::string& name) {
    undo = UniqueFd(RetryOnEintr([&] {
      return posix::Sys().openat(DirectoryOf(place), name.c_str(),
                                 O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC | O_NOFOLLOW, kClosedMode);
    }));
    return undo.valid() ? 0 : errno;
  });
}

// Gives the copy its place: the first free one.
int NameCopy(const FilePlace& place, int undo, const std::string& draft, std::string& undoName) {
  const std::string self = PathOf(undo);
  for (unsigned candidate = 0;; ++candidate) {
    undoName = UndoName(place.name, candidate);
    const int linked =
        draft.empty() ? posix::Sys().linkat(AT_FDCWD, self.c_str(), DirectoryOf(place),
                                            undoName.c_str(), AT_SYMLINK_FOLLOW)
                      : posix::Sys().linkat(DirectoryOf(place), draft.c_str(), DirectoryOf(place),
                                            undoName.c_str(), 0);
    if (linked == 0) return 0;
    if (errno != EEXIST) return errno;
  }
}

}  // namespace

// The copy has its final owner, bits and content before it has a name: nobody who may not
// read the file can open it at any instant.
int KeepOldContent(const FilePlace& place, const std::string& old, const struct stat& file,
                   std::string& undoName, UniqueFd& undo) {
  std::string draft;
  if (int error = OpenCopy(place, undo, draft)) return error;
  // The file's group and its access list, which may shut out members of that group, or else
  // the writer alone: the copy is never open to an account the file is closed to.
  const bool sharedAsTheFile =
      posix::Sys().fchown(undo.get(), static_cast<uid_t>(-1), file.st_gid) == 0 &&
      CopyExtendedAttributes(place, file, undo.get()) == 0;
  const mode_t mode = sharedAsTheFile ? file.st_mode & 0666 : file.st_mode & 0600;
  int error = ErrorOf(posix::Sys().fchmod(undo.get(), mode));
  if (!error) error = WriteAll(undo.get(), UndoHeader(file, old.size()));
  if (!error) error = WriteAll(undo.get(), old);
  if (!error) error = Sync(undo.get());
  if (!error) error = NameCopy(place, undo.get(), draft, undoName);
  if (!draft.empty()) posix::Sys().unlinkat(DirectoryOf(place), draft.c_str(), 0);
  if (error) return error;
  // Without its name on disk, a write cut off by a power cut could not be undone.
  if (int synced = SyncDirectory(place)) {
    Discard(place, undoName, undo.get());
    return synced;
  }
  return 0;
}

int Discard(const FilePlace& place, const std::string& undoName, int undo) {
  if (posix::Sys().unlinkat(DirectoryOf(place), undoName.c_str(), 0) == 0 &&
      SyncDirectory(place) == 0) {
    return 0;
  }
  if (posix::Sys().ftruncate(undo, 0) != 0) return errno;
  return Sync(undo);
}

int FinishInterruptedWrite(const FilePlace& place) {
  RemoveLeftoverDraft(place);
  UniqueFd file;
  struct stat status {};
  for (unsigned candidate = 0;; ++candidate) {
    const std::string undoName = UndoName(place.name, candidate);
    struct stat standing {};
    if (!Look(place, undoName, standing)) return errno == ENOENT ? 0 : errno;
    // An emptied copy holds nothing to put back; it only stands in the way of the next one.
    if (S_ISREG(standing.st_mode) && standing.st_size == 0) {
      posix::Sys().unlinkat(DirectoryOf(place), undoName.c_str(), 0);
      continue;
    }
    if (!file.valid()) {
      // What is checked is the file that is written: the one open here.
      file = UniqueFd(RetryOnEintr([&] {
        return posix::Sys().openat(DirectoryOf(place), place.name.c_str(),
                                   O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0);
      }));
      if (!file.valid()) return errno == ENOENT || errno == ELOOP ? 0 : errno;
      if (posix::Sys().fstat(file.get(), &status) != 0) return errno;
      if (!S_ISREG(status.st_mode)) return 0;
    }
    const std::optional<std::string> fileList = posix::AccessListOf(file.get());
    UniqueFd undo;
    std::string old;
    if (!fileList || !ReadCopy(place, undoName, status, *fileList, undo, old)) continue;
    if (int error = Overwrite(file.get(), old)) return error;
    return Discard(place, undoName, undo.get());
  }
}

bool FinishInterruptedWriteBeforeReading(const FilePlace& place) {
  struct stat standing {};
  if (!Look(place, UndoName(place.name, 0), standing)) return false;
  DirectoryLock lock;
  if (lock.Acquire(place) == 0 && lock.Held()) FinishInterruptedWrite(place);
  return true;
}

}  // namespace os::ini
