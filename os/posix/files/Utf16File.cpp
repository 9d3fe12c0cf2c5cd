/*
 * Converts settings text between UTF-16LE bytes and UTF-8, one character at a time and without
 * keeping any state between calls. Decoding assumes the caller has already found the mark with
 * IsUtf16File, since it skips the first two bytes unchecked. It joins surrogate pairs and hands
 * each code point to AppendUtf8. Encoding runs the other way through the strict NextCharacter and
 * AppendUnit, and gives up at the first sequence that could not survive the round trip.
 */
#include "Utf16File.h"

#include <cstdint>
#include <optional>

namespace os::ini {

namespace {

constexpr std::string_view kByteOrderMark = "\xFF\xFE";

bool IsHighSurrogate(char32_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(char32_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

void AppendUtf8(std::string& text, char32_t c) {
  if (c < 0x80) {
    text += static_cast<char>(c);
  } else if (c < 0x800) {
    text += static_cast<char>(0xC0 | c >> 6);
    text += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    text += static_cast<char>(0xE0 | c >> 12);
    text += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    text += static_cast<char>(0xF0 | c >> 18);
    text += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    text += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Low byte first; `unit` must fit in 16 bits, so callers split larger code points beforehand.
void AppendUnit(std::string& bytes, char32_t unit) {
  bytes += static_cast<char>(unit & 0xFF);
  bytes += static_cast<char>(unit >> 8);
}

// The character starting at `text[i]`, advancing `i` past it; none when the bytes there are
// no character in the one form that a UTF-16 file reads back as (a stray or missing
// continuation byte, an overlong form, a code point beyond U+10FFFF).
std::optional<char32_t> NextCharacter(std::string_view text, std::size_t& i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  // 0x80 to 0xBF are continuation bytes, 0xC0 and 0xC1 could only begin overlong forms, and from
  // 0xF5 on the result would exceed U+10FFFF.
  const std::size_t length = lead < 0x80   ? 1
                             : lead < 0xC2 ? 0
                             : lead < 0xE0 ? 2
                             : lead < 0xF0 ? 3
                             : lead < 0xF5 ? 4
                                           : 0;
  if (length == 0 || i + length > text.size()) return std::nullopt;
  char32_t c = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    c = c << 6 | (next & 0x3F);
  }
  // Indexed by length: E0 80 80 yields 0, below 0x800, and is refused. Surrogates pass, because
  // AppendUtf8 writes unpaired ones this way.
  constexpr char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kShortest[length] || c > 0x10FFFF) return std::nullopt;
  i += length;
  return c;
}

}  // namespace

bool IsUtf16File(std::string_view bytes) {
  return bytes.starts_with(kByteOrderMark);
}

std::string DecodeUtf16File(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  auto unitAt = [&](std::size_t i) {
    return static_cast<char32_t>(static_cast<unsigned char>(bytes[i]) |
                                 static_cast<unsigned char>(bytes[i + 1]) << 8);
  };
  for (std::size_t i = kByteOrderMark.size(); i + 1 < bytes.size(); i += 2) {
    char32_t unit = unitAt(i);
    if (IsHighSurrogate(unit) && i + 3 < bytes.size() && IsLowSurrogate(unitAt(i + 2))) {
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      unit = 0x10000 + ((unit - 0xD800) << 10) + (unitAt(i + 2) - 0xDC00);
      i += 2;
    }
    AppendUtf8(text, unit);
  }
  return text;
}

std::optional<std::string> EncodeUtf16File(std::string_view text) {
  std::string bytes(kByteOrderMark);
  // An upper bound: one to three UTF-8 bytes become one unit, four become two.
  bytes.reserve(kByteOrderMark.size() + 2 * text.size());
  bool afterHighSurrogate = false;
  // NextCharacter moves `i`, and only on success.
  for (std::size_t i = 0; i < text.size();) {
    const std::optional<char32_t> c = NextCharacter(text, i);
    // A lone high surrogate followed by a lone low one would read back as one character.
    if (!c || (afterHighSurrogate && IsLowSurrogate(*c))) return std::nullopt;
    // A real pair arrives as one code point from 0x10000 up, which clears this flag.
    afterHighSurrogate = IsHighSurrogate(*c);
    if (*c >= 0x10000) {
      AppendUnit(bytes, 0xD800 + ((*c - 0x10000) >> 10));
      AppendUnit(bytes, 0xDC00 + ((*c - 0x10000) & 0x3FF));
    } else {
      AppendUnit(bytes, *c);
    }
  }
  return bytes;
}

}  // namespace os::ini
