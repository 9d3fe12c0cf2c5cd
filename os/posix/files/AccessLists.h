#pragma once
// POSIX access lists, which may deny an account what a file's permission bits grant it.

#include <cerrno>
#include <optional>
#include <string>

#include "os/posix/SystemCalls.h"

namespace os::posix {

// The access list of the open file `fd` as the kernel keeps it: empty when the file has none;
// none when that cannot be told.
inline std::optional<std::string> AccessListOf(int fd) {
  std::string list(256, '\0');
  for (;;) {
    const ssize_t size = Sys().fgetxattr(fd, "system.posix_acl_access", list.data(), list.size());
    if (size >= 0) return list.substr(0, static_cast<std::size_t>(size));
    if (errno == ENODATA || errno == ENOTSUP) return std::string();
    if (errno != ERANGE) return std::nullopt;
    list.resize(list.size() * 4);
  }
}

inline bool HasAccessList(int fd) {
  return Sys().fgetxattr(fd, "system.posix_acl_access", nullptr, 0) > 0;
}

// A link itself has none: one at `path` is not followed.
inline bool HasAccessList(const std::string& path) {
  return Sys().lgetxattr(path.c_str(), "system.posix_acl_access", nullptr, 0) > 0;
}

}  // namespace os::posix
