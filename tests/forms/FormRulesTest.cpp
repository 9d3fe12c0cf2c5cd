// The form layer's rules that need no toolkit: the error box's text, the application's title,
// and the scaling of a description to a denser screen.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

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

// A window laid out like the program's: an explanation above, a caption with the state
// beside it 5 pixels to its right, and a button below.
TFormDescription RowOfLabels() {
  TFormDescription description;
  for (const auto& [kind, left, top, width, height] :
       {std::tuple{TControlKind::Label, 15, 11, 462, 128},
        {TControlKind::Label, 16, 152, 206, 16},
        {TControlKind::Label, 227, 151, 54, 19},
        {TControlKind::Button, 32, 192, 445, 25}}) {
    description.Controls.push_back({kind, "", left, top, width, height});
  }
  return description;
}

TEST(LeftEdgesTest, ALabelThatGrowsPushesWhatStandsBesideIt) {
  const struct {
    std::vector<int> widths;
    std::vector<int> lefts;
  } cases[] = {
      {{462, 206, 54, 445}, {15, 16, 227, 32}},  // as designed
      {{440, 190, 70, 445}, {15, 16, 227, 32}},  // narrower texts keep the design
      {{462, 210, 54, 445}, {15, 16, 227, 32}},  // ... and so does one that still ends before
      {{462, 211, 54, 445}, {15, 16, 232, 32}},  // one that would touch keeps the gap of 5
      {{462, 216, 54, 445}, {15, 16, 237, 32}},
      {{500, 206, 54, 445}, {15, 16, 227, 32}},  // the explanation stands in no row
  };
  for (const auto& c : cases) {
    EXPECT_EQ(forms::LeftEdges(RowOfLabels(), c.widths), c.lefts) << c.widths[1];
  }
}

TEST(LeftEdgesTest, ARowMovesAsAChainAndOnlyLabelsPush) {
  TFormDescription description;
  description.Controls = {
      {TControlKind::Label, "", 100, 0, 50, 10},   // described third from the left
      {TControlKind::Label, "", 0, 0, 40, 10},     // first
      {TControlKind::Label, "", 50, 0, 40, 10},    // second
      {TControlKind::Button, "", 200, 0, 50, 10},  // beside the third
      {TControlKind::Label, "", 300, 0, 10, 10},   // beside the button, which does not push
  };
  // The first label grows by 20 pixels and pushes the second, which pushes the third; the
  // button still has room, and grows without pushing the label beside it.
  EXPECT_EQ(forms::LeftEdges(description, {50, 60, 40, 90, 10}),
            (std::vector<int>{120, 0, 70, 200, 300}));
}

}  // namespace
