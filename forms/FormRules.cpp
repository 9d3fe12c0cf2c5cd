#include "FormRules.h"

#include <algorithm>
#include <numeric>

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

// Whether `right` is described beside `left`, to its right and in the same row.
bool Beside(const TControlDescription& left, const TControlDescription& right) {
  const bool sameRow = left.Top < right.Top + right.Height && right.Top < left.Top + left.Height;
  return sameRow && left.Left < right.Left && left.Left + left.Width <= right.Left;
}

}  // namespace

std::vector<int> LeftEdges(const TFormDescription& description, const std::vector<int>& widths) {
  const std::vector<TControlDescription>& controls = description.Controls;
  // From left to right, so that a label moves before whatever stands beside it.
  std::vector<std::size_t> order(controls.size());
  std::iota(order.begin(), order.end(), 0);
  std::ranges::stable_sort(order, {}, [&](std::size_t i) { return controls[i].Left; });
  std::vector<int> lefts(controls.size());
  for (std::size_t i : order) {
    lefts[i] = controls[i].Left;
    for (std::size_t label = 0; label < controls.size(); ++label) {
      if (controls[label].Kind != TControlKind::Label || !Beside(controls[label], controls[i])) {
        continue;
      }
      const int reach = lefts[label] + widths[label];
      if (reach < controls[i].Left) continue;  // the label still ends before it
      const int gap = controls[i].Left - (controls[label].Left + controls[label].Width);
      lefts[i] = std::max(lefts[i], reach + gap);
    }
  }
  return lefts;
}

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
