#pragma once
// Walking a path once, component by component, into the directory that holds the file, with
// the owner rules for links at every component. Every later step acts relative to that open
// directory: renaming a directory of the path, or putting a link in its place, afterwards
// changes nothing of what the step reaches.

#include <sys/stat.h>

#include <optional>
#include <string>

#include "UniqueFd.h"

namespace os::ini {

// A file as one walk of its path found it.
struct FilePlace {
  UniqueFd directory;  // the directory that holds the file, open with O_PATH
  std::string name;    // the file's name in it: no link, since the walk followed them all
  std::string path;    // the path walked, links replaced by what they name: for caches
  std::optional<struct stat> status;  // what stands at `name`; none when nothing does
};

// Walks `path` to the file it names (which need not exist yet), following links itself, a
// relative link text counting from the link's own directory. A link is followed only as the
// kernel's fs.protected_symlinks rule has it, whatever the machine's setting: in a sticky
// world-writable directory such as /tmp, only when it belongs to this account or to the
// directory's owner. Returns 0, or an errno value: ELOOP for a chain of links that is too long
// or circular, EACCES for a link that may not be followed, ENOENT or ENOTDIR for a missing
// directory, EISDIR for "/" or ".", which name no file in a directory.
int OpenPlace(const std::string& path, FilePlace& place);

// The text OpenPlace gives a place's path when no link is on the way: "/a/b" for "//a/./b".
std::string WalkedText(const std::string& path);

// Looks at what stands at the place's name afresh. Returns 0 or an errno value.
int RefreshStatus(FilePlace& place);

// Whether the directory `directory` is shared as /tmp is: sticky and writable by all, so that
// any account may put a name there. Returns 0 with `shared` set, or an errno value.
int IsSharedDirectory(int directory, bool& shared);

// The directory of the place opened for reading (to lock, list or sync it): a descriptor, or
// -1 with errno set (EACCES when this account may not read it).
int OpenDirectoryForReading(const FilePlace& place);

}  // namespace os::ini
