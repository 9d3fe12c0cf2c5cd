#include "os/WindowsDirectory.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace os {

namespace {

constexpr std::string_view kDefaultDirectory = "/etc";

std::string_view ConfiguredDirectory() {
  const char* configured = std::getenv("WINDIR");
  return configured && *configured ? std::string_view(configured) : kDefaultDirectory;
}

}  // namespace

std::uint32_t GetWindowsDirectoryA(char* buffer, std::uint32_t size) {
  std::string_view path = ConfiguredDirectory();
  // Like the Windows call, the directory comes without a separator behind it, except the root.
  while (path.size() > 1 && path.back() == PathSeparator) path.remove_suffix(1);
  const auto length = static_cast<std::uint32_t>(path.size());
  if (length >= size) return length + 1;
  std::memcpy(buffer, path.data(), length);
  buffer[length] = '\0';
  return length;
}

}  // namespace os
