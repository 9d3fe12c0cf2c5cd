#pragma once
// The form layer's rules that need no toolkit: how an error reads in the error box, how the
// application names itself, and how a description grows on a denser screen.

#include <string>
#include <vector>

#include "FormDescription.h"

namespace forms {

inline constexpr int kDesignedDpi = 96;

// The message with a full stop added when it is not empty and its last byte comes after "."
// (a letter, a digit, a colon); one that ends with ".", "!", ",", ")" or a blank stays as it is.
std::string ErrorBoxText(const std::string& message);

// The program file's name without its folder, cut before its first ".", its first character
// unchanged and the rest in lower case.
std::string TitleFromProgramFile(const std::string& path);

// Where each control's left edge goes once the labels have sized themselves to their texts
// (`widths`, in the order of the description): where the description puts it, unless a label
// to its left in the same row now reaches it (a font wider than designed); then far enough to
// the right to keep the described gap to that label's right edge, so that no text runs under
// another.
std::vector<int> LeftEdges(const TFormDescription& description, const std::vector<int>& widths);

// The description with every position, size and font height scaled from 96 pixels per inch
// to `dpi`, rounded to the nearest pixel.
TFormDescription ScaleDescription(TFormDescription description, int dpi);

}  // namespace forms
