/*
 * Reads integer texts without exceptions: whatever does not fit the form or the width gives no
 * value. TryStrTo strips the blanks and the sign, picks the base by the prefix and lets ReadHex or
 * ReadDecimal build an unsigned magnitude, to which it then applies the sign.
 */
#include "IntConversions.h"

#include <type_traits>

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Two hexadecimal digits a byte at most, any bit pattern of the width.
template <class Unsigned>
std::optional<Unsigned> ReadHex(std::string_view digits) {
  // Leading zeros count as digits, so 32 bits take "FFFFFFFF", which becomes -1, but not nine
  // digits of any value. The bound also keeps the shift below from losing bits.
  if (digits.empty() || digits.size() > 2 * sizeof(Unsigned)) return std::nullopt;
  Unsigned value = 0;
  for (char c : digits) {
    int d = HexDigitValue(c);
    if (d < 0) return std::nullopt;
    value = static_cast<Unsigned>(value << 4 | static_cast<Unsigned>(d));
  }
  return value;
}

// Decimal magnitude up to 2^(bits - 1), so that the lowest value can be negated into range.
template <class Unsigned>
std::optional<Unsigned> ReadDecimal(std::string_view digits) {
  constexpr Unsigned kLimit = Unsigned{1} << (8 * sizeof(Unsigned) - 1);
  if (digits.empty()) return std::nullopt;
  Unsigned value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto d = static_cast<Unsigned>(c - '0');
    // Tested before multiplying, so that the value cannot wrap. In 32 bits, after 214748364 a
    // digit 8 passes, as (2147483648 - 8) / 10 is 214748364, and a 9 is refused, as its bound is
    // 214748363.
    if (value > (kLimit - d) / 10) return std::nullopt;
    value = value * 10 + d;
  }
  return value;
}

template <class Signed>
std::optional<Signed> TryStrTo(std::string_view text) {
  using Unsigned = std::make_unsigned_t<Signed>;
  constexpr Unsigned kLimit = Unsigned{1} << (8 * sizeof(Unsigned) - 1);
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  // Takes one sign only; a second stays in `rest` and is refused as no digit.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::string_view rest = text.substr(i);

  std::optional<Unsigned> magnitude;
  if (rest.starts_with('$') || rest.starts_with('x') || rest.starts_with('X')) {
    magnitude = ReadHex<Unsigned>(rest.substr(1));
  } else if (rest.starts_with("0x") || rest.starts_with("0X")) {
    magnitude = ReadHex<Unsigned>(rest.substr(2));
  } else {
    magnitude = ReadDecimal<Unsigned>(rest);
    // 2147483648 fits 32 bits only with a minus before it.
    if (magnitude && *magnitude == kLimit && !negative) return std::nullopt;
  }
  if (!magnitude) return std::nullopt;
  // Negated while unsigned, where wrapping is defined: the lowest value has no positive
  // counterpart in the signed type.
  const Unsigned bits = negative ? Unsigned{0} - *magnitude : *magnitude;
  return static_cast<Signed>(bits);
}

}  // namespace

std::optional<std::int32_t> TryStrToInt(std::string_view text) {
  return TryStrTo<std::int32_t>(text);
}

std::optional<std::int64_t> TryStrToInt64(std::string_view text) {
  return TryStrTo<std::int64_t>(text);
}
