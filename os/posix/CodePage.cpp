#include "os/CodePage.h"

namespace os {

// UTF-8: the Latin capitals and the Cyrillic capitals U+0400 to U+042F. The small letter of
// each Cyrillic capital is encoded in as many bytes, so the text keeps its length.
void CharLowerBuffA(char* text, std::uint32_t length) {
  auto* bytes = reinterpret_cast<unsigned char*>(text);
  for (std::uint32_t i = 0; i < length; ++i) {
    unsigned char c = bytes[i];
    if (c >= 'A' && c <= 'Z') {
      bytes[i] = static_cast<unsigned char>(c + 32);
    } else if (c == 0xD0 && i + 1 < length) {
      unsigned char next = bytes[i + 1];
      if (next >= 0x80 && next <= 0x8F) {  // U+0400..U+040F -> U+0450..U+045F
        bytes[i] = 0xD1;
        bytes[i + 1] = static_cast<unsigned char>(next + 0x10);
      } else if (next >= 0x90 && next <= 0x9F) {  // U+0410..U+041F -> U+0430..U+043F
        bytes[i + 1] = static_cast<unsigned char>(next + 0x20);
      } else if (next >= 0xA0 && next <= 0xAF) {  // U+0420..U+042F -> U+0440..U+044F
        bytes[i] = 0xD1;
        bytes[i + 1] = static_cast<unsigned char>(next - 0x20);
      }
      ++i;
    }
  }
}

}  // namespace os
