#pragma once
// Integer texts as the class library reads them: blanks before, one sign, decimal digits or
// hexadecimal ones after "$", "x", "X", "0x" or "0X", nothing after the digits.

#include <cstdint>
#include <optional>
#include <string_view>

#include "safeini/Export.h"

SAFEINI_EXPORT std::optional<std::int32_t> TryStrToInt(std::string_view text);
SAFEINI_EXPORT std::optional<std::int64_t> TryStrToInt64(std::string_view text);
