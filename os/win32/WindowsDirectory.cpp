/*
 * Forwards to the Win32 function; without the leading :: it would call itself.
 */
#include "os/WindowsDirectory.h"

#include <windows.h>

namespace os {

std::uint32_t GetWindowsDirectoryA(char* buffer, std::uint32_t size) {
  return ::GetWindowsDirectoryA(buffer, size);
}

}  // namespace os
