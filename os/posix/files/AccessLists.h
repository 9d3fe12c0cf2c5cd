#pragma once
// POSIX access lists, which may deny an account what a file's permission bits grant it.

#include <string>

#include "os/posix/SystemCalls.h"

namespace os::posix {

inline bool HasAccessList(int fd) {
  return Sys().fgetxattr(fd, "system.posix_acl_access", nullptr, 0) > 0;
}

// A link itself has none: one at `path` is not followed.
inline bool HasAccessList(const std::string& path) {
  return Sys().lgetxattr(path.c_str(), "system.posix_acl_access", nullptr, 0) > 0;
}

}  // namespace os::posix
