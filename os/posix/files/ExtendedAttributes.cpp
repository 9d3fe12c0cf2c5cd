#include "ExtendedAttributes.h"

#include <fcntl.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "FileIo.h"
#include "UniqueFd.h"
#include "os/posix/SystemCalls.h"

namespace os::ini {

namespace {

constexpr std::string_view kAccessList = "system.posix_acl_access";

// Reads an extended attribute, or the list of their names, by `get` (a call of the getxattr
// family), whose size may change between the two calls.
template <class Get>
int ReadAttribute(Get get, std::string& value) {
  for (;;) {
    const ssize_t size = get(nullptr, 0);
    if (size < 0) return errno;
    value.resize(static_cast<std::size_t>(size));
    const ssize_t got = get(value.data(), value.size());
    if (got >= 0) {
      value.resize(static_cast<std::size_t>(got));
      return 0;
    }
    if (errno != ERANGE) return errno;
  }
}

// Whether the zero-separated list `names` holds `name`.
bool Listed(std::string_view names, std::string_view name) {
  for (std::size_t at = 0; at < names.size(); at = names.find('\0', at) + 1) {
    if (names.substr(at, names.find('\0', at) - at) == name) return true;
  }
  return false;
}

}  // namespace

// The old file is opened for reading, as its writer has just read it: descriptor calls need no
// /proc, which some containers lack.
int CopyExtendedAttributes(const FilePlace& place, const struct stat& existing, int to) {
  UniqueFd from(RetryOnEintr([&] {
    return posix::Sys().openat(place.directory.get(), place.name.c_str(),
                               O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
  }));
  struct stat status {};
  if (!from.valid() || posix::Sys().fstat(from.get(), &status) != 0 ||
      !SameFile(status, existing)) {
    return kAttributesNotCopied;
  }
  std::string names;
  if (ReadAttribute(
          [&](char* list, std::size_t size) { return posix::Sys().flistxattr(from.get(), list, size); },
          names) != 0) {
    return errno == ENOTSUP ? 0 : kAttributesNotCopied;
  }
  // A file made in a directory with a default access list has one of its own from birth, which
  // would let in accounts the old file shut out.
  if (!Listed(names, kAccessList) &&
      posix::Sys().fremovexattr(to, kAccessList.data()) != 0 && errno != ENODATA &&
      errno != ENOTSUP) {
    return kAttributesNotCopied;
  }
  for (std::size_t at = 0; at < names.size(); at = names.find('\0', at) + 1) {
    const char* name = names.c_str() + at;
    std::string value;
    if (ReadAttribute(
            [&](char* bytes, std::size_t size) {
              return posix::Sys().fgetxattr(from.get(), name, bytes, size);
            },
            value) != 0 ||
        posix::Sys().fsetxattr(to, name, value.data(), value.size(), 0) != 0) {
      return kAttributesNotCopied;
    }
  }
  return 0;
}

}  // namespace os::ini
