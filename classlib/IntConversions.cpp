#include "IntConversions.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Eight hexadecimal digits at most, any 32-bit pattern.
std::optional<std::uint32_t> ReadHex(std::string_view digits) {
  if (digits.empty() || digits.size() > 8) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : digits) {
    int d = HexDigitValue(c);
    if (d < 0) return std::nullopt;
    value = value << 4 | static_cast<std::uint32_t>(d);
  }
  return value;
}

// Decimal magnitude up to 2^31, so that the lowest 32-bit value can be negated into range.
std::optional<std::uint32_t> ReadDecimal(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > 0x80000000u) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

}  // namespace

std::optional<std::int32_t> TryStrToInt(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::string_view rest = text.substr(i);

  std::optional<std::uint32_t> magnitude;
  if (rest.starts_with('$') || rest.starts_with('x') || rest.starts_with('X')) {
    magnitude = ReadHex(rest.substr(1));
  } else if (rest.starts_with("0x") || rest.starts_with("0X")) {
    magnitude = ReadHex(rest.substr(2));
  } else {
    magnitude = ReadDecimal(rest);
    if (magnitude && *magnitude == 0x80000000u && !negative) return std::nullopt;
  }
  if (!magnitude) return std::nullopt;
  std::uint32_t bits = negative ? 0u - *magnitude : *magnitude;
  return static_cast<std::int32_t>(bits);
}
