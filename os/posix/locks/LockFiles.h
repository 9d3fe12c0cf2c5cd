#pragma once
// The files that stand for named locks on Linux: how a lock's name becomes a file name, and how
// the file is opened or created so that every account can use it and nobody can slip another
// file, a link or a FIFO in its place.

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>

namespace os::posix {

// The file name of the lock `name`. "Global\" and "Local\" in front lead to the same file:
// the lock directory serves the whole machine. Bytes a file name cannot hold, or that make
// one hard to handle (control bytes, '/', and '%' and '~', which this form uses itself),
// appear as %XX; a name too long for a directory entry keeps a readable beginning and ends in
// '~' and a digest of the whole name.
std::string LockFileName(std::string_view name);

// The name of the `candidate`th place for the lock file `fileName`; candidate 0 is the name
// itself. Anybody can plant a link, a FIFO, a directory or a file nobody else may read under a
// lock file's name in the shared lock directory; such a place is passed over by every account
// alike, for the next one.
std::string LockCandidateName(const std::string& fileName, std::uint32_t candidate);

// Which file a descriptor is open on; that never changes while it is open.
struct FileId {
  dev_t device = 0;
  ino_t inode = 0;
};

// The permission bits of every lock file: every account may read it, and so flock it, and none
// may write it.
constexpr mode_t kLockFileMode = 0444;

// The places a lock file may have: the first and `~1` to `~99`. Anything planted at all of them
// makes the lock impossible to have, which fails the operation (never lets it go on without
// the lock): a bound on the time every user of the lock spends passing over them.
constexpr std::uint32_t kLockPlaces = 100;
// errno when every place is taken.
constexpr int kLockPlacesTaken = ENOLCK;

// Opens the lock file `fileName` in `directory` for reading, which is all that an flock needs:
// at the first of its candidate places that holds a usable lock file (a regular file with the
// permission bits `mode`), or is free, in which case the file is created there with those
// bits, whatever the umask. Links are never followed and FIFOs never waited on. Returns the
// descriptor (close-on-exec) with `chosen` naming the place and `opened` the file, or -1 with
// errno set: kLockPlacesTaken when something unusable stands at every place.
int OpenLockFile(const std::string& directory, const std::string& fileName, mode_t mode,
                 std::string& chosen, FileId& opened);

// Where the lock file `opened`, opened at the place `chosen`, stands for newcomers to the lock
// file `fileName` in `directory`.
enum class Standing {
  // Newcomers go elsewhere: an account removed what it planted at an earlier place, or removed
  // a lock file it made or changed its bits.
  kMoved,
  // Newcomers come here, but another account can send them elsewhere: it made this file, or
  // an entry it may remove stands at an earlier place.
  kFragile,
  // Newcomers come here, and nobody but this account and root can change that: the file is
  // theirs, at the first place.
  kFirm,
};
Standing StandingOf(const FileId& opened, const std::string& directory, const std::string& fileName,
                    const std::string& chosen, mode_t mode);
// Whether a file that stood firm when it was last taken still does, told from its open
// descriptor `fd` alone: it still has a name, the owner and bits it had. Only this account
// and root can rename a firm file away; removing it or changing its bits shows here.
bool StillFirm(int fd, mode_t mode);

// Waits, without limit, until this process holds the guard of the lock file `fileName` in
// `directory`, and returns the descriptor whose closing gives it up (close-on-exec), or -1 with
// errno set when the system has no guards to give. An account that made a lock file, or planted
// something at an earlier place, can send newcomers to another place while others hold the
// lock there; the guard, which nobody can plant or change, keeps the two apart. It is
// machine-wide for all processes in one network namespace.
int HoldGuard(const std::string& directory, const std::string& fileName);

// The abstract socket name of that guard, without the zero byte that begins it.
std::string GuardName(const std::string& directory, const std::string& fileName);

}  // namespace os::posix
