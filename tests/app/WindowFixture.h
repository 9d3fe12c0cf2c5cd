#pragma once
// Opens the program's real main window on Qt's offscreen screen, with the Windows directory
// in a fresh folder, and records the error boxes instead of showing them.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "TempDir.h"
#include "app/Unit1.h"
#include "forms/Forms.h"

// How the window presents a state: Button1's Tag and caption, Label3's text and colour.
struct Presentation {
  std::int32_t Tag;
  std::string ButtonCaption;
  std::string StateText;
  TColor StateColor;
};
extern const Presentation kEnabled;
extern const Presentation kDisabled;
extern const Presentation kUntouched;  // as described, before the creation handler ran

// The settings file as "[ABD]" with the one key holding `text`, as the engine writes it.
std::string FileWithKey(const std::string& text);

struct ErrorBox {
  std::string Text;
  std::string Caption;
};

class WindowFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  void SetUp() override;
  void TearDown() override;

  // Creates the window as the program does; `show` also opens it and waits until it is active.
  void OpenWindow(bool show = true);
  QWidget& Window() const;
  QLabel& Label(const char* name) const;
  QPushButton& Button() const;
  void ClickButton();

  void ExpectShows(const Presentation& expected) const;

  std::string SettingsPath() const { return dir.File("cnf.ini"); }
  void StoreKeyText(const std::string& text) const;
  // The file's bytes, or none when there is no file.
  std::optional<std::string> SettingsFile() const;

  TempDir dir;
  std::vector<ErrorBox> errorBoxes;

 private:
  template <class Widget>
  Widget& Child(const char* name) const;
};
