#pragma once
// The last-error codes tests name, as the system in use spells them: Windows' own codes, or
// the errno values that stand for them on Linux.

#include <cstdint>
#include <initializer_list>

#ifdef _WIN32
#include <winerror.h>
#else
#include <cerrno>
#endif

namespace codes {

#ifdef _WIN32
inline constexpr std::uint32_t kPathNotFound = ERROR_PATH_NOT_FOUND;
inline constexpr std::uint32_t kAccessDenied = ERROR_ACCESS_DENIED;
inline constexpr std::uint32_t kBusy = ERROR_SHARING_VIOLATION;
inline constexpr std::uint32_t kDiskFull = ERROR_DISK_FULL;
// The codes a write gives up on at once: retrying cannot cure them.
inline constexpr std::initializer_list<std::uint32_t> kPermanent = {
    ERROR_PATH_NOT_FOUND, ERROR_BUFFER_OVERFLOW, ERROR_DISK_FULL, ERROR_INVALID_NAME};
#else
inline constexpr std::uint32_t kPathNotFound = ENOENT;
inline constexpr std::uint32_t kAccessDenied = EACCES;
inline constexpr std::uint32_t kBusy = EBUSY;
inline constexpr std::uint32_t kDiskFull = ENOSPC;
inline constexpr std::initializer_list<std::uint32_t> kPermanent = {
    ENOENT, ENOTDIR, EOVERFLOW, EFBIG, ENOSPC, EDQUOT, ENAMETOOLONG, EINVAL};
#endif

}  // namespace codes
