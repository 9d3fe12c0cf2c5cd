#pragma once
// How the profile read fills the caller's buffer: a value cut to fit with its zero byte, a
// names list by the fit rule of the system's own function. Only the bytes the result needs
// are written.

#include <cstdint>
#include <string_view>
#include <vector>

namespace os::ini {

// The text, cut to size - 1 bytes, and a zero byte. Returns the bytes copied before the zero.
std::uint32_t CopyValue(std::string_view text, char* buffer, std::uint32_t size);

// Each name with a zero byte after it, then one more zero. Only when the buffer is larger
// than all that is the whole list given (returning its length without the last zero);
// otherwise the list's first size - 2 bytes, the last name cut where the room ends, and
// zeros at [size - 2] and [size - 1], returning size - 2.
std::uint32_t CopyNameList(const std::vector<std::string_view>& names, char* buffer,
                           std::uint32_t size);

}  // namespace os::ini
