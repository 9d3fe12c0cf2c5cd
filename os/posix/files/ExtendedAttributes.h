#pragma once
// Extended attributes, access lists above all, carried from a file to the file that takes its
// place or keeps its content: losing an access list would open the content to accounts it
// shuts out.

#include <sys/stat.h>

#include "FilePaths.h"

namespace os::ini {

// Returned when the attributes could not be copied.
constexpr int kAttributesNotCopied = -2;

// Gives the open file `to` the extended attributes of the file `existing` describes at
// `place`, and its access list exactly: none when it has none, whatever `to` inherited from its
// directory's default list. Returns 0 or kAttributesNotCopied.
int CopyExtendedAttributes(const FilePlace& place, const struct stat& existing, int to);

}  // namespace os::ini
