#include "Win32Look.h"

namespace forms::win32 {

namespace {

constexpr UINT kTextCodePage = 1251;

std::wstring Widen(const std::string& text, UINT codePage) {
  if (text.empty()) return {};
  const int length =
      MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

}  // namespace

std::wstring ToWide(const std::string& text) {
  return Widen(text, kTextCodePage);
}

std::wstring SystemTextToWide(const std::string& text) {
  return Widen(text, CP_ACP);
}

COLORREF ToColorRef(TColor color) {
  // An RGB value is laid out as the system's own.
  return IsSystemColor(color) ? GetSysColor(static_cast<int>(color & 0xFF)) : color;
}

// A negative height asks for the character height, without the internal leading: the height
// the description gives.
FontHandle::FontHandle(const TFont& font)
    : font_(CreateFontW(-font.Height, 0, 0, 0, font.Bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE,
                        FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                        DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, ToWide(font.Name).c_str())) {}

FontHandle::~FontHandle() {
  if (font_) DeleteObject(font_);
}

}  // namespace forms::win32
