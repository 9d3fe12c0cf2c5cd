// The window as the X server shows it, measured against its design: each control's rectangle,
// and the pitch of the explanation's lines, on the screen density that WINDOW_TABLE_DPI names
// (the designed sizes grow with it). Run by window-table.sh on a private X server, with the
// fonts the project installs.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <cmath>
#include <string>
#include <vector>

#include "FaultyProfile.h"
#include "TempDir.h"
#include "app/Unit1.h"

namespace {

struct DesignedControl {
  const char* name;
  QRect rect;  // on a screen of 96 pixels per inch
};

// The controls with their initial texts: a failed read at start-up leaves them standing.
const DesignedControl kDesign[] = {
    {"Label1", QRect(15, 11, 462, 128)},
    {"Label2", QRect(16, 152, 206, 16)},
    {"Label3", QRect(227, 151, 54, 19)},
    {"Button1", QRect(32, 192, 445, 25)},
};
constexpr int kExplanationLines = 8;
constexpr int kExplanationLinePitch = 16;

class WindowTableTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const char* dpi = getenv("WINDOW_TABLE_DPI");
    ASSERT_NE(dpi, nullptr) << "run me through window-table.sh";
    scale_ = std::stod(dpi) / 96;
    setenv("WINDIR", dir_->Path().c_str(), 1);
    int errorBoxes = 0;
    Application->SetErrorBoxPresenter(
        [&errorBoxes](const std::string&, const std::string&) { ++errorBoxes; });
    {
      FaultyProfile profile;
      profile.FailNext(FaultyProfile::Target::Reads, 0);
      Application->CreateForm(Form1);
    }
    Application->SetErrorBoxPresenter({});
    ASSERT_EQ(errorBoxes, 1);
    Form1->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window()));
  }

  static void TearDownTestSuite() {
    Application->Shutdown();
    delete dir_;
  }

  static QWidget& Window() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (widget->objectName() == "Form1") return *widget;
    }
    throw std::logic_error("the main window is not open");
  }

  static QWidget& Control(const char* name) {
    auto* control = Window().findChild<QWidget*>(name);
    if (!control) throw std::logic_error(std::string("no control ") + name);
    return *control;
  }

  // Screen pixels of a rectangle Qt gives in its own, density-independent ones.
  static QRectF OnScreen(const QRect& rect) {
    const qreal ratio = Window().devicePixelRatioF();
    return QRectF(rect.x() * ratio, rect.y() * ratio, rect.width() * ratio, rect.height() * ratio);
  }

  // The designed rectangle on this screen, in its pixels, unrounded.
  static QRectF Designed(const QRect& rect) {
    return QRectF(rect.x() * scale_, rect.y() * scale_, rect.width() * scale_,
                  rect.height() * scale_);
  }

  // Whatever the density, the design is met to within one of its own pixels.
  static bool WithinADesignedPixel(double shown, double designed) {
    return std::abs(shown - designed) <= scale_;
  }

  static inline double scale_ = 1;
  static inline TempDir* dir_ = new TempDir;
};

TEST_F(WindowTableTest, ControlsHaveTheirDesignedRectangles) {
  for (const DesignedControl& control : kDesign) {
    SCOPED_TRACE(control.name);
    const QRectF shown = OnScreen(Control(control.name).geometry());
    const QRectF designed = Designed(control.rect);
    EXPECT_TRUE(WithinADesignedPixel(shown.left(), designed.left())) << shown.left();
    EXPECT_TRUE(WithinADesignedPixel(shown.top(), designed.top())) << shown.top();
    EXPECT_TRUE(WithinADesignedPixel(shown.width(), designed.width())) << shown.width();
    EXPECT_TRUE(WithinADesignedPixel(shown.height(), designed.height())) << shown.height();
  }
}

// The rows of the window's pixels inside `area` where anything differs from the background.
std::vector<bool> InkedRows(const QImage& picture, const QRect& area) {
  const QRgb background = picture.pixel(area.topLeft());
  std::vector<bool> inked(area.height());
  for (int y = 0; y < area.height(); ++y) {
    for (int x = area.left(); x <= area.right() && !inked[y]; ++x) {
      inked[y] = picture.pixel(x, area.top() + y) != background;
    }
  }
  return inked;
}

TEST_F(WindowTableTest, ExplanationLinesFollowEachOtherAtTheDesignedPitch) {
  const QImage picture = Window()
                             .screen()
                             ->grabWindow(Window().winId())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
  const std::vector<bool> inked =
      InkedRows(picture, OnScreen(Control("Label1").geometry()).toRect());
  // Each line of text is a band of inked rows; the bands' tops follow at the line pitch.
  std::vector<int> lineTops;
  for (int y = 0; y < static_cast<int>(inked.size()); ++y) {
    if (inked[y] && (y == 0 || !inked[y - 1])) lineTops.push_back(y);
  }
  ASSERT_EQ(lineTops.size(), static_cast<std::size_t>(kExplanationLines));
  for (std::size_t n = 1; n < lineTops.size(); ++n) {
    SCOPED_TRACE(n);
    const int pitch = lineTops[n] - lineTops[n - 1];
    EXPECT_TRUE(WithinADesignedPixel(pitch, kExplanationLinePitch * scale_)) << pitch;
  }
}

TEST_F(WindowTableTest, WholeWindowIsCentredOnTheScreen) {
  const QRect screen = Window().screen()->geometry();
  const QRect whole = Window().frameGeometry();
  EXPECT_LE(std::abs(whole.left() - (screen.width() - whole.width()) / 2), 1) << whole.left();
  EXPECT_LE(std::abs(whole.top() - (screen.height() - whole.height()) / 2), 1) << whole.top();
}

}  // namespace
