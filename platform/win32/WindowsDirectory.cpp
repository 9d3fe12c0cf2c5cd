/*
 * Hands the query to Windows and passes its result back unchanged, zero for failure included.
 */
#include <windows.h>

#include "WindowsDirectory.h"

namespace os {

std::uint32_t GetWindowsDirectoryA(char* buffer, std::uint32_t size) {
  return ::GetWindowsDirectoryA(buffer, size);
}

}  // namespace os
