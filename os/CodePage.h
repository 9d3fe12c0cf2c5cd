#pragma once
// Letter case as the system's code page knows it: code page 1251 on Windows, UTF-8 on
// Linux. Lower-casing never changes the length of a text.

#include <cstdint>
#include <string>

namespace os {

// Lower-cases `length` bytes of `text` in place.
void CharLowerBuffA(char* text, std::uint32_t length);

inline std::string LowerCase(std::string text) {
  CharLowerBuffA(text.data(), static_cast<std::uint32_t>(text.size()));
  return text;
}

}  // namespace os
