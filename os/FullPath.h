#pragma once
// A file's name made whole: what a command-line tool's user means by a name relative to the
// current directory.

#include <string>

namespace os {

// The absolute path of the file `name` stands for when taken relative to the current
// directory: on Windows as GetFullPathNameA gives it (the current drive and directory put in
// front, "/" turned into "\", "." and ".." parts resolved); on Linux with the current directory
// in front, "." parts and doubled separators dropped. Linux keeps ".." parts: which directory
// one leads to depends on the links before it. An empty name, or one the system cannot make
// whole, comes back unchanged.
std::string FullPathName(const std::string& name);

}  // namespace os
