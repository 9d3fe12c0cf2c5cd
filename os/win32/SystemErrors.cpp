#include "os/SystemErrors.h"

#include <windows.h>

namespace os {

std::uint32_t GetLastError() {
  return ::GetLastError();
}
void SetLastError(std::uint32_t code) {
  ::SetLastError(code);
}

std::string SystemErrorText(std::uint32_t code) {
  char* message = nullptr;
  // The system's own table only, in the user's language, without expanding inserts: a text
  // with %1 in it is shown as it stands rather than read from arguments nobody passed.
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<char*>(&message), 0, nullptr);
  if (length == 0 || !message) return {};
  std::string text(message, length);
  LocalFree(message);
  return TrimmedErrorText(std::move(text));
}

bool IsPermanentWriteError(std::uint32_t code) {
  switch (code) {
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BUFFER_OVERFLOW:
    case ERROR_DISK_FULL:
    case ERROR_INVALID_NAME:
      return true;
    default:
      return false;
  }
}

}  // namespace os
