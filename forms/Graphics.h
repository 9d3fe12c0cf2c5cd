#pragma once
// Colours and fonts as the form layer knows them, independent of the toolkit that draws them.

#include <cstdint>
#include <string>

// A colour: 0x00BBGGRR for an RGB value, or a system colour (high byte 0x80, the low byte
// naming which), resolved by the toolkit to the user's theme.
using TColor = std::uint32_t;

constexpr TColor RGB(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return red | (green << 8) | (blue << 16);
}
constexpr std::uint8_t RedOf(TColor color) {
  return color & 0xFF;
}
constexpr std::uint8_t GreenOf(TColor color) {
  return (color >> 8) & 0xFF;
}
constexpr std::uint8_t BlueOf(TColor color) {
  return (color >> 16) & 0xFF;
}

inline constexpr TColor clSystemColor = 0x80000000;
constexpr bool IsSystemColor(TColor color) {
  return (color & 0xFF000000) == clSystemColor;
}

inline constexpr TColor clWindowText = clSystemColor | 8;  // text on windows and buttons
inline constexpr TColor clBtnFace = clSystemColor | 15;    // dialog and button background

inline constexpr TColor clRed = RGB(255, 0, 0);
inline constexpr TColor clGreen = RGB(0, 128, 0);
inline constexpr TColor clBlue = RGB(0, 0, 255);

struct TFont {
  std::string Name{};
  int Height = 13;  // character height in pixels on a screen of 96 pixels per inch
  bool Bold = false;
  TColor Color = clWindowText;

  bool operator==(const TFont&) const = default;
};
