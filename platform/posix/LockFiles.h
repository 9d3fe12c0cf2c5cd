#pragma once
// The files that stand for named locks on Linux: how a lock's name becomes a file name, and how
// the file is opened or created so that every account can use it and nobody can slip another
// file, a link or a FIFO in its place.

#include <sys/types.h>

#include <string>
#include <string_view>

namespace os::posix {

// The file name of the lock `name`. "Global\" and "Local\" in front lead to the same file:
// the lock directory serves the whole machine. Bytes a file name cannot hold, or that make
// one hard to handle (control bytes, '/', and '%' and '~', which this form uses itself),
// appear as %XX; a name too long for a directory entry keeps a readable beginning and ends in
// '~' and a digest of the whole name.
std::string LockFileName(std::string_view name);

// Opens the lock file `fileName` in `directory` for reading, which is all that an flock needs.
// A missing file is created with the permission bits `mode`, whatever the umask. Returns the
// descriptor (close-on-exec), or -1 with errno set; EINVAL when the name belongs to something
// other than a regular file.
int OpenLockFile(const std::string& directory, const std::string& fileName, mode_t mode);

}  // namespace os::posix
