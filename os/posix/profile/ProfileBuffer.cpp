#include "ProfileBuffer.h"

#include <algorithm>
#include <cstring>

namespace os::ini {

std::uint32_t CopyValue(std::string_view text, char* buffer, std::uint32_t size) {
  if (size == 0) return 0;
  auto length = static_cast<std::uint32_t>(std::min<std::size_t>(text.size(), size - 1));
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
  return length;
}

std::uint32_t CopyNameList(const std::vector<std::string_view>& names, char* buffer,
                           std::uint32_t size) {
  if (size == 0) return 0;
  if (size == 1) {
    buffer[0] = '\0';
    return 0;
  }
  std::size_t needed = 1;  // the closing zero
  for (std::string_view name : names) needed += name.size() + 1;
  // The whole list only when one byte is left over; otherwise two zeros close the cut list.
  const std::size_t room = needed < size ? needed - 1 : size - 2;
  std::size_t filled = 0;
  for (std::string_view name : names) {
    if (filled == room) break;
    std::size_t take = std::min(name.size(), room - filled);
    std::memcpy(buffer + filled, name.data(), take);
    filled += take;
    if (filled < room) buffer[filled++] = '\0';
  }
  buffer[filled] = '\0';
  if (needed >= size) buffer[filled + 1] = '\0';
  return static_cast<std::uint32_t>(filled);
}

}  // namespace os::ini
