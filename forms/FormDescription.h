#pragma once
// A window described as data: the frame, its fonts and colours, and one row per control.
// Positions, sizes and font heights are pixels on a screen of 96 pixels per inch; the form
// layer scales them to the screen it opens on.

#include <optional>
#include <string>
#include <vector>

#include "Graphics.h"

enum class TControlKind {
  Label,   // text that sizes itself to its caption; line breaks start new lines, no wrapping
  Button,  // a push button; buttons take the keyboard focus in the order of the table
};

enum class TFormBorderStyle {
  Sizeable,  // the user may resize, minimise and maximise
  Dialog,    // fixed size, caption bar and close box only
};

enum class TPosition {
  Designed,      // where the description puts it
  ScreenCenter,  // centred on the screen when first shown
};

struct TControlDescription {
  TControlKind Kind = TControlKind::Label;
  std::string Name{};
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  std::optional<TFont> Font{};  // none: the window's font
  std::string Caption{};
};

struct TFormDescription {
  std::string Name{};
  std::string Caption{};
  int Left = 0;
  int Top = 0;
  int ClientWidth = 0;
  int ClientHeight = 0;
  TFormBorderStyle BorderStyle = TFormBorderStyle::Sizeable;
  TPosition Position = TPosition::Designed;
  TColor Color = clBtnFace;
  TFont Font{};
  std::vector<TControlDescription> Controls{};
};
