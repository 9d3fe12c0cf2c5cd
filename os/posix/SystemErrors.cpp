#include "os/SystemErrors.h"

#include <cerrno>
#include <cstring>

namespace os {

namespace {
thread_local std::uint32_t lastError = 0;
}

std::uint32_t GetLastError() { return lastError; }
void SetLastError(std::uint32_t code) { lastError = code; }

std::string SystemErrorText(std::uint32_t code) {
  if (code == 0) return {};
  char buffer[256];
  // The GNU strerror_r returns its text, which may or may not live in `buffer`.
  std::string text = strerror_r(static_cast<int>(code), buffer, sizeof buffer);
  if (text.starts_with("Unknown error")) return {};
  return TrimmedErrorText(std::move(text));
}

bool IsPermanentWriteError(std::uint32_t code) {
  switch (static_cast<int>(code)) {
    case ENOENT:
    case ENOTDIR:  // path not found
    case EOVERFLOW:
    case EFBIG:  // buffer overflow
    case ENOSPC:
    case EDQUOT:  // disk full
    case ENAMETOOLONG:
    case EINVAL:  // invalid name
    case EILSEQ:  // a text the file's encoding cannot hold
      return true;
    default:
      return false;
  }
}

}  // namespace os
