#include "tools.h"

#include "os/WindowsDirectory.h"

namespace {
constexpr std::uint32_t kPathBufferLength = 260;
}

std::string WindowsDirectory() {
  std::string path(kPathBufferLength, '\0');
  std::uint32_t length = os::GetWindowsDirectoryA(path.data(), kPathBufferLength);
  // A longer path than the buffer takes comes back as the size it needs: ask again with that
  // much room instead of keeping bytes the call never wrote.
  while (length >= path.size()) {
    path.resize(length);
    length = os::GetWindowsDirectoryA(path.data(), length);
  }
  path.resize(length + 1);
  path[length] = os::PathSeparator;
  return path;
}
