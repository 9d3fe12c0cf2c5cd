#pragma once
// Path pieces the writer needs: the file a chain of symbolic links finally names, and the
// directory and the name of a path.

#include <sys/stat.h>

#include <optional>
#include <string>

namespace os::ini {

// Follows `path` through symbolic links to the path of the file they finally name (which
// need not exist yet). A relative link text counts from the link's own directory. Returns 0,
// or an errno value (ELOOP for a chain that is too long or circular, EACCES for a link that
// another account left in a sticky world-writable directory, which the kernel would not
// follow either).
int ResolveLinks(const std::string& path, std::string& target);
// The same, also telling what is at `target` as lstat() found it while resolving, none when
// nothing is there: a reader gets the file's status from the same call.
int ResolveLinks(const std::string& path, std::string& target, std::optional<struct stat>& status);

// 0 when `path` names a directory; otherwise an errno value (ENOTDIR when it is something
// else).
int CheckDirectory(const std::string& path);

// "dir/name" gives "dir", "/name" gives "/", "name" gives ".".
std::string DirectoryOf(const std::string& path);
// The last component: "dir/name" gives "name".
std::string NameOf(const std::string& path);

}  // namespace os::ini
