#pragma once
// How the profile read fills the caller's buffer: a value cut to fit with its zero byte, a
// names list by the fit rule of the system's own function. Only the bytes the result needs
// are written.

#include <cstdint>
#include <string_view>

namespace os::ini {

// The text, cut to size - 1 bytes, and a zero byte. Returns the bytes copied before the zero.
std::uint32_t CopyValue(std::string_view text, char* buffer, std::uint32_t size);

// A names list: each name with a zero byte after it, then one more zero. Only when the buffer
// is larger than all that is the whole list given (Finish returns its length without the last
// zero); otherwise the list's first size - 2 bytes, the last name cut where the room ends, and
// zeros at [size - 2] and [size - 1], returning size - 2. Names are taken as they are found,
// so a list far longer than the buffer costs no more than the buffer's worth of it.
class NameListWriter {
 public:
  NameListWriter(char* buffer, std::uint32_t size);
  // False once the buffer is full: no later name can go in.
  bool Add(std::string_view name);
  std::uint32_t Finish();

 private:
  char* buffer_;
  std::uint32_t size_;
  std::uint32_t room_;  // for the names and their zeros, leaving two zeros' worth
  std::uint32_t filled_ = 0;
  bool cut_ = false;
};

}  // namespace os::ini
