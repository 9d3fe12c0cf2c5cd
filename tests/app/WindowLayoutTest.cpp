// The main window as drawn: frame, caption, sizes, positions, fonts, colours, texts, focus
// and keyboard, and the icon.
#include <QApplication>
#include <QScreen>
#include <QTest>

#include "WindowFixture.h"

namespace {

using WindowLayoutTest = WindowFixture;

QColor Drawn(TColor color) {
  return QColor(RedOf(color), GreenOf(color), BlueOf(color));
}

// Asked at each call, so it follows the running application's palette rather than a fixed colour.
QColor SystemWindowText() {
  return QApplication::palette().color(QPalette::WindowText);
}

TEST_F(WindowLayoutTest, FrameIsAFixedDialogCentredOnTheScreen) {
  OpenWindow();
  QWidget& window = Window();
  EXPECT_EQ(window.windowTitle().toStdString(),
            "ЗЕЛВАРС: средство для управления сбором статистики по индексам БД");
  EXPECT_EQ(window.size(), QSize(504, 236));
  // Equal limits are what keep the user from resizing the window.
  EXPECT_EQ(window.minimumSize(), window.maximumSize());
  const Qt::WindowFlags flags = window.windowFlags();
  EXPECT_TRUE(flags & Qt::WindowTitleHint);
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  // The whole window, frame included, rounded towards the top-left.
  const QRect screen = window.screen()->geometry();
  const QRect whole = window.frameGeometry();
  // Integer division drops the odd pixel: a spare width of 295 puts 147 pixels on the left and 148
  // on the right.
  EXPECT_EQ(whole.topLeft(),
            QPoint((screen.width() - whole.width()) / 2, (screen.height() - whole.height()) / 2));
  // The background is the palette's button colour, not its usual window colour, and Qt fills it in
  // only with this flag set.
  EXPECT_TRUE(window.autoFillBackground());
  EXPECT_EQ(window.palette().color(QPalette::Window),
            QApplication::palette().color(QPalette::Button));
}

TEST_F(WindowLayoutTest, ControlsSitWhereDescribedAndLabelsFitTheirTexts) {
  OpenWindow();
  for (const char* name : {"Label1", "Label2", "Label3"}) {
    SCOPED_TRACE(name);
    // Equal to the size hint means that the label is sized by its text and font, with nothing cut
    // off and no spare room.
    EXPECT_EQ(Label(name).size(), Label(name).sizeHint());
    EXPECT_FALSE(Label(name).wordWrap());
  }
  EXPECT_EQ(Label("Label1").pos(), QPoint(15, 11));
  EXPECT_EQ(Label("Label2").pos(), QPoint(16, 152));
  EXPECT_EQ(Label("Label3").pos(), QPoint(227, 151));
  EXPECT_EQ(Button().geometry(), QRect(32, 192, 445, 25));
}

// With the designed font (or its metric twin) no text runs into another or out of the window.
TEST_F(WindowLayoutTest, TextsNeitherOverlapNorLeaveTheWindow) {
  OpenWindow();
  ClickButton();  // the longer state word
  const QRect client = Window().rect();
  const QRect explanation = Label("Label1").geometry();
  const QRect caption = Label("Label2").geometry();
  const QRect state = Label("Label3").geometry();
  for (const QRect& area : {explanation, caption, state, Button().geometry()}) {
    EXPECT_TRUE(client.contains(area))
        << area.x() << "," << area.y() << " " << area.width() << "x" << area.height();
  }
  // QRect's bottom() and right() are the last row and column inside the rectangle, so areas may
  // touch but not share a pixel.
  EXPECT_LT(explanation.bottom(), caption.top());
  EXPECT_LT(caption.right(), state.left());
}

// Where a font runs wider than designed, the state label keeps its designed gap from the
// caption rather than run over it; the rest stays where it is described.
TEST_F(WindowLayoutTest, StateKeepsItsGapWhenTheCaptionsFontRunsWider) {
  TFormDescription wider = Form1Description();
  // A name of its own keeps the lookup below from matching a regular Form1 window.
  wider.Name = "WiderForm1";
  wider.Font.Bold = true;  // the caption's font
  // Built straight from the description, without CreateForm, so the global Form1 is not set and
  // the form is destroyed when the test ends.
  TForm form(wider);
  QWidget* window = nullptr;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->objectName() == "WiderForm1") window = widget;
  }
  ASSERT_NE(window, nullptr);
  const QRect caption = window->findChild<QLabel*>("Label2")->geometry();
  const QRect state = window->findChild<QLabel*>("Label3")->geometry();
  // 206 is the caption's designed width. If the bold font ran no wider, the checks below would say
  // nothing about moving the state label.
  ASSERT_GT(caption.width(), 206);
  EXPECT_EQ(caption.topLeft(), QPoint(16, 152));
  // The designed gap is 227 - (16 + 206) = 5 pixels. A caption 220 pixels wide would therefore put
  // the state at 16 + 220 + 5 = 241.
  EXPECT_EQ(state.topLeft(), QPoint(caption.x() + caption.width() + 5, 151));
  EXPECT_EQ(window->findChild<QLabel*>("Label1")->pos(), QPoint(15, 11));
  EXPECT_EQ(window->findChild<QPushButton*>("Button1")->geometry(), QRect(32, 192, 445, 25));
}

TEST_F(WindowLayoutTest, FontsAndColoursAreThoseDescribed) {
  OpenWindow();  // no settings file: Label3 keeps the green it is described with
  struct Expected {
    QWidget* widget;
    int pixels;
    bool bold;
    // The button draws its text with ButtonText, the labels with WindowText, so each row names the
    // role to look up.
    QPalette::ColorRole role;
    QColor color;
  } const cases[] = {
      {&Label("Label1"), 13, false, QPalette::WindowText, Drawn(RGB(0, 0, 255))},
      {&Label("Label2"), 13, false, QPalette::WindowText, SystemWindowText()},
      {&Label("Label3"), 16, true, QPalette::WindowText, Drawn(RGB(0, 128, 0))},
      {&Button(), 16, true, QPalette::ButtonText, SystemWindowText()},
  };
  for (const Expected& expected : cases) {
    SCOPED_TRACE(expected.widget->objectName().toStdString());
    const QFont font = expected.widget->font();
    // QFont::family() returns the family asked for, not the one drawn with, so this holds even
    // where a metric twin stands in.
    EXPECT_EQ(font.family(), "Tahoma");
    EXPECT_EQ(font.pixelSize(), expected.pixels);
    EXPECT_EQ(font.bold(), expected.bold);
    EXPECT_EQ(expected.widget->palette().color(expected.role), expected.color);
  }
}

TEST_F(WindowLayoutTest, LabelsHoldTheirTextsLineByLine) {
  OpenWindow();
  // Two of the lines end in a blank that belongs to the text; trimming them would break the
  // comparison.
  const std::vector<std::string> lines = {
      "ЗЕЛВАРС v.9 при запуске автоматически осуществляет сбор статистики по",
      "использованию индексов во всех таблицах базы данных. За счет этого ",
      "может достигаться ускорение при дальнейшей работе ЗЕЛВАРС. Реальный",
      "эффект от пересчета статистики зависит от многих факторов, и в некоторых",
      "случаях может отсутствовать. Операция пересчета статистики может",
      "занимать длительное время. Она выполняется долго в первый раз после ",
      "включения компьютера. Очередной пересчет выполняется намного быстрее.",
      "Данная программа позволяет отключить сбор статистики.",
  };
  std::string joined;
  // The form layer's caption separates lines with CR LF and the Qt label with a bare LF, so the
  // label's text is converted before it is compared with this string.
  for (const std::string& line : lines) joined += (joined.empty() ? "" : "\r\n") + line;
  EXPECT_EQ(Form1->Label1->Caption(), joined);
  EXPECT_EQ(Label("Label1").text().split('\n').size(), static_cast<qsizetype>(lines.size()));
  EXPECT_EQ(Label("Label1").text().replace('\n', "\r\n").toStdString(), joined);
  // With automatic detection Qt could take a text for rich text and collapse its blanks and line
  // ends.
  EXPECT_EQ(Label("Label1").textFormat(), Qt::PlainText);
  EXPECT_EQ(Label("Label2").text().toStdString(), "В данный момент сбор статистики:");
}

TEST_F(WindowLayoutTest, OnlyTheButtonTakesTheFocusAndHasItWhenTheWindowOpens) {
  OpenWindow();
  EXPECT_EQ(QApplication::focusWidget(), &Button());
  for (const char* name : {"Label1", "Label2", "Label3"}) {
    EXPECT_EQ(Label(name).focusPolicy(), Qt::NoFocus) << name;
  }
}

TEST_F(WindowLayoutTest, KeysThatPressTheFocusedButtonClickIt) {
  OpenWindow();
  // With no settings file the window opens enabled, so the three keys lead to Tags 0, 1 and 0; the
  // Tag is also the number expected in the file.
  const Presentation* shown = &kEnabled;
  for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
    SCOPED_TRACE(key);
    // Sent to the window and not to the button, so the key arrives only if the focus is where it
    // should be.
    QTest::keyClick(Window().windowHandle(), key);  // delivered as the window system would
    shown = shown == &kEnabled ? &kDisabled : &kEnabled;
    ExpectShows(*shown);
    EXPECT_EQ(SettingsFile(), FileWithKey(std::to_string(shown->Tag)));
  }
}

TEST_F(WindowLayoutTest, ApplicationIsNamedForItsProgramFileAndHasTheIcon) {
  OpenWindow();
  // The title follows the running program's file name, so renaming the test program changes the
  // text expected here.
  EXPECT_EQ(Application->Title, "app_tests");
  EXPECT_TRUE(QApplication::windowIcon().availableSizes().contains(QSize(32, 32)));
  EXPECT_FALSE(Window().windowIcon().isNull());
}

}  // namespace
