/*
 * Forwards lower-casing to Windows; without the leading `::` the function would call itself.
 */
#include <windows.h>

#include "CodePage.h"

namespace os {

void CharLowerBuffA(char* text, std::uint32_t length) { ::CharLowerBuffA(text, length); }

}  // namespace os
