// Exits 0 when the system has Tahoma in its regular and its bold face, the window's fonts;
// without them Wine draws the window in another font and the texts no longer fit.
#include <windows.h>

#include <cstdio>

namespace {

int CALLBACK Found(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM faces) {
  *reinterpret_cast<int*>(faces) |= font->lfWeight >= FW_BOLD ? 2 : 1;
  return 1;
}

}  // namespace

int main() {
  LOGFONTW wanted{};
  wanted.lfCharSet = DEFAULT_CHARSET;
  lstrcpyW(wanted.lfFaceName, L"Tahoma");
  int faces = 0;
  HDC screen = GetDC(nullptr);
  EnumFontFamiliesExW(screen, &wanted, Found, reinterpret_cast<LPARAM>(&faces), 0);
  ReleaseDC(nullptr, screen);
  std::printf("Tahoma: regular %s, bold %s\n", faces & 1 ? "yes" : "no", faces & 2 ? "yes" : "no");
  return faces == 3 ? 0 : 1;
}
