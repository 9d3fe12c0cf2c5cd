#pragma once
// The form layer's texts, colours and fonts in the terms of the Windows API.

#include <string>

#include "Win32Api.h"
#include "forms/Graphics.h"

namespace forms::win32 {

// The program's texts are bytes in code page 1251, where its Russian texts were written. They
// are widened from that code page, not from the system's ANSI one, so that the window reads
// right on a Windows of any language.
std::wstring ToWide(const std::string& text);
// The system's texts (its error messages, file paths) are bytes of its ANSI code page.
std::wstring SystemTextToWide(const std::string& text);

// System colours name the theme's colour by its index (COLOR_BTNFACE and the like).
COLORREF ToColorRef(TColor color);

// A font the window system draws with; deleted with the object.
class FontHandle {
 public:
  explicit FontHandle(const TFont& font);
  ~FontHandle();
  FontHandle(const FontHandle&) = delete;
  FontHandle& operator=(const FontHandle&) = delete;

  HFONT Get() const { return font_; }

 private:
  HFONT font_;
};

}  // namespace forms::win32
