#pragma once
// Letter case as the system's code page knows it: code page 1251 on Windows, UTF-8 on
// Linux. Lower-casing never changes the length of a text. (Names in a settings file are no
// text of the system's code page: the profile functions compare them by os::FoldedProfileName.)

#include <cstdint>

namespace os {

// Lower-cases `length` bytes of `text` in place.
void CharLowerBuffA(char* text, std::uint32_t length);

}  // namespace os
