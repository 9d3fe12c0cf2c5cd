/*
 * Lowercases a counted run of bytes in place through Windows.
 */
#include "os/CodePage.h"

#include <windows.h>

namespace os {

void CharLowerBuffA(char* text, std::uint32_t length) {
  ::CharLowerBuffA(text, length);
}

}  // namespace os
