/*
 * Cuts a message's tail byte by byte.
 */
#include "SystemErrors.h"

namespace os {

std::string TrimmedErrorText(std::string text) {
  while (!text.empty()) {
    // A signed char would make UTF-8 bytes negative and cut them.
    const auto last = static_cast<unsigned char>(text.back());
    if (last > ' ' && last != '.') break;
    text.pop_back();
  }
  return text;
}

}  // namespace os
