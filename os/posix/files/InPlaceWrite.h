#pragma once
// Writing a file's new content over the file itself, which so keeps its owner, group,
// permission bits, extended attributes and other names, for the writers a replacement cannot
// give them.

#include <sys/stat.h>

#include <string_view>

#include "AtomicFile.h"
#include "FilePaths.h"

namespace os::ini {

// Writes `content` over the file at `place` that `existing` describes. Its old content is kept
// beside it until the new one is durable: a write that fails puts it back, and so does whoever
// comes next after a writer was killed or the power failed. Where the directory lets this
// account make no copy (a group member's write of a group-writable file in a directory only
// root may write, such as /etc, or the owner's in a directory she may not write), the write
// goes on without one, changing only the bytes from the first that differs: a kill or a power
// cut in the middle then leaves the file cut from there, until the next write.
WriteOutcome WriteInPlace(const FilePlace& place, std::string_view content,
                          const struct stat& existing);

}  // namespace os::ini
