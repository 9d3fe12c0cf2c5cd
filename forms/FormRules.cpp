#include "FormRules.h"

#include "os/CodePage.h"
#include "os/WindowsDirectory.h"

namespace forms {

namespace {

int Scale(int pixels, int dpi) {
  const long long product = static_cast<long long>(pixels) * dpi;
  const long long rounding = product >= 0 ? kDesignedDpi / 2 : -kDesignedDpi / 2;
  return static_cast<int>((product + rounding) / kDesignedDpi);
}

void ScaleFont(TFont& font, int dpi) {
  font.Height = Scale(font.Height, dpi);
}

}  // namespace

std::string ErrorBoxText(const std::string& message) {
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
  return message;
}

std::string TitleFromProgramFile(const std::string& path) {
  std::string name = path.substr(path.find_last_of(os::PathSeparator) + 1);
  name = name.substr(0, name.find('.'));
  // Lower-casing leaves the continuation bytes of a multi-byte character alone, so starting
  // after the first byte keeps the whole first character as it is.
  if (name.size() > 1) {
    os::CharLowerBuffA(name.data() + 1, static_cast<std::uint32_t>(name.size() - 1));
  }
  return name;
}

TFormDescription ScaleDescription(TFormDescription description, int dpi) {
  for (int* pixels :
       {&description.Left, &description.Top, &description.ClientWidth, &description.ClientHeight}) {
    *pixels = Scale(*pixels, dpi);
  }
  ScaleFont(description.Font, dpi);
  for (TControlDescription& control : description.Controls) {
    for (int* pixels : {&control.Left, &control.Top, &control.Width, &control.Height}) {
      *pixels = Scale(*pixels, dpi);
    }
    if (control.Font) ScaleFont(*control.Font, dpi);
  }
  return description;
}

}  // namespace forms
