// The window on a screen of 144 pixels per inch with Qt's own scaling turned off: the form
// layer scales the description by itself. It needs a process of its own, since the screen's
// density is fixed once the toolkit has started.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include "TempDir.h"
#include "app/Unit1.h"

namespace {

TEST(DpiScalingTest, WindowGrowsWithTheScreensDensity) {
  TempDir dir;
  const std::string config = dir.File("screen.json");
  WriteFileBytes(config, R"({"screens": [{"name": "dense", "width": 1600, "height": 1200,)"
                         R"( "logicalDpi": 144, "logicalBaseDpi": 96, "dpr": 1.0}]})");
  setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).c_str(), 1);
  setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
  setenv("WINDIR", dir.Path().c_str(), 1);

  Application->CreateForm(Form1);
  QWidget* window = nullptr;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->objectName() == "Form1") window = widget;
  }
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->size(), QSize(756, 354));
  const auto* button = window->findChild<QPushButton*>("Button1");
  EXPECT_EQ(button->geometry(), QRect(48, 288, 668, 38));
  EXPECT_EQ(button->font().pixelSize(), 24);
  const auto* explanation = window->findChild<QLabel*>("Label1");
  EXPECT_EQ(explanation->pos(), QPoint(23, 17));
  EXPECT_EQ(explanation->font().pixelSize(), 20);
  Application->Shutdown();
}

}  // namespace
