#pragma once
// POSIX access lists, which may deny an account what a file's permission bits grant it.

#include <sys/xattr.h>

#include <string>

namespace os::posix {

inline bool HasAccessList(int fd) {
  return ::fgetxattr(fd, "system.posix_acl_access", nullptr, 0) > 0;
}

// A link itself has none: one at `path` is not followed.
inline bool HasAccessList(const std::string& path) {
  return ::lgetxattr(path.c_str(), "system.posix_acl_access", nullptr, 0) > 0;
}

}  // namespace os::posix
