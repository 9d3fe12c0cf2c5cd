// The form layer's rules that need no toolkit: the error box's text, the application's title,
// and the scaling of a description to a denser screen.
#include <gtest/gtest.h>

#include "forms/FormRules.h"

namespace {

TEST(ErrorBoxTextTest, AddsAFullStopOnlyAfterCharactersBeyondTheFullStop) {
  const struct {
    const char* message;
    const char* shown;
  } cases[] = {
      {"", ""},
      {"Unable to write to /etc/cnf.ini", "Unable to write to /etc/cnf.ini."},
      {"code 5", "code 5."},
      {"Файл:", "Файл:."},
      {"Нет доступа", "Нет доступа."},  // the last byte of a Cyrillic letter lies above "."
      {"done.", "done."},
      {"stop!", "stop!"},
      {"list,", "list,"},
      {"(note)", "(note)"},
      {"blank ", "blank "},
      {"slash/", "slash/."},
      {"minus-", "minus-"},
  };
  for (const auto& example : cases) {
    EXPECT_EQ(forms::ErrorBoxText(example.message), example.shown) << example.message;
  }
}

TEST(ApplicationTitleTest,
     IsTheProgramFileNameCutAtItsFirstDotAndLowerCasedAfterItsFirstCharacter) {
  const struct {
    const char* path;
    const char* title;
  } cases[] = {
      {"/usr/local/bin/statswitch", "statswitch"},
      {"/opt/StatSwitch", "Statswitch"},
      {"/opt/STATSWITCH.EXE", "Statswitch"},
      {"/opt/a.b.c", "a"},
      {"/opt/ЗЕЛВАРС.bin", "Зелварс"},
      {"/opt/.hidden", ""},
      {"relative", "relative"},
      {"", ""},
  };
  for (const auto& example : cases) {
    EXPECT_EQ(forms::TitleFromProgramFile(example.path), example.title) << example.path;
  }
}

TFormDescription Designed() {
  return {.Left = 10,
          .Top = 20,
          .ClientWidth = 504,
          .ClientHeight = 236,
          .Font = {.Name = "Tahoma", .Height = 13},
          .Controls = {
              {.Kind = TControlKind::Label,
               .Left = 15,
               .Top = 11,
               .Width = 462,
               .Height = 128,
               .Font = TFont{.Name = "Tahoma", .Height = 16, .Bold = true}},
              {.Kind = TControlKind::Button, .Left = 32, .Top = 192, .Width = 445, .Height = 25}}};
}

TEST(ScaleDescriptionTest, LeavesTheDesignedDensityAlone) {
  const TFormDescription designed = Designed();
  const TFormDescription scaled = forms::ScaleDescription(designed, 96);
  EXPECT_EQ(scaled.ClientWidth, designed.ClientWidth);
  EXPECT_EQ(scaled.Controls[1].Width, designed.Controls[1].Width);
  EXPECT_EQ(scaled.Font, designed.Font);
}

TEST(ScaleDescriptionTest, ScalesPositionsSizesAndFontsToTheNearestPixel) {
  const struct {
    int dpi;
    int clientWidth, clientHeight, formFont;
    int left, top, width, height, labelFont;
    int buttonLeft, buttonWidth, buttonHeight;
  } cases[] = {
      {120, 630, 295, 16, 19, 14, 578, 160, 20, 40, 556, 31},
      {144, 756, 354, 20, 23, 17, 693, 192, 24, 48, 668, 38},
      {192, 1008, 472, 26, 30, 22, 924, 256, 32, 64, 890, 50},
  };
  for (const auto& expected : cases) {
    SCOPED_TRACE(expected.dpi);
    const TFormDescription scaled = forms::ScaleDescription(Designed(), expected.dpi);
    EXPECT_EQ(scaled.ClientWidth, expected.clientWidth);
    EXPECT_EQ(scaled.ClientHeight, expected.clientHeight);
    EXPECT_EQ(scaled.Font.Height, expected.formFont);
    const TControlDescription& label = scaled.Controls[0];
    EXPECT_EQ(label.Left, expected.left);
    EXPECT_EQ(label.Top, expected.top);
    EXPECT_EQ(label.Width, expected.width);
    EXPECT_EQ(label.Height, expected.height);
    EXPECT_EQ(label.Font->Height, expected.labelFont);
    EXPECT_TRUE(label.Font->Bold);
    const TControlDescription& button = scaled.Controls[1];
    EXPECT_EQ(button.Left, expected.buttonLeft);
    EXPECT_EQ(button.Width, expected.buttonWidth);
    EXPECT_EQ(button.Height, expected.buttonHeight);
    EXPECT_FALSE(button.Font.has_value());  // it keeps following the window's font
  }
}

}  // namespace
