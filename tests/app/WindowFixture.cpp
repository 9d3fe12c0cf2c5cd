/*
 * Drives the real main window for the tests and checks what it presents. SetUp points WINDIR at
 * the test's own folder and diverts error boxes into a list; OpenWindow then creates the form,
 * whose creation reads the settings, so a test stores its file before that call. The lookups find
 * Qt widgets by object name, and ExpectShows compares them and the form layer's controls with a
 * Presentation. TearDown destroys the form before the next test, while the toolkit itself lives
 * until all tests have run.
 */
#include "WindowFixture.h"

#include <stdlib.h>

#include <QApplication>
#include <QTest>
#include <filesystem>

const Presentation kEnabled{1, "Отключить сбор статистики", "Включен", RGB(0, 128, 0)};
const Presentation kDisabled{0, "Включить сбор статистики", "Отключен", RGB(255, 0, 0)};
// Matches neither state: the Tag is that of kDisabled, the colour that of kEnabled.
const Presentation kUntouched{0, "Button1", "Label3", RGB(0, 128, 0)};

namespace {

std::string Utf8(const QString& text) {
  return text.toStdString();
}

// Ends the toolkit while the test program's main still runs, as the program's end does.
class ToolkitShutdown : public ::testing::Environment {
 public:
  void TearDown() override { Application->Shutdown(); }
};
// The variable exists only to register the environment before main runs; GoogleTest owns and
// deletes the object.
const auto* const toolkitShutdown = ::testing::AddGlobalTestEnvironment(new ToolkitShutdown);

}  // namespace

void WindowFixture::SetUpTestSuite() {
  // Qt picks its platform when the application object is created, so this must precede Initialize.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  Application->Initialize();
}

void WindowFixture::SetUp() {
  setenv("WINDIR", dir.Path().c_str(), 1);
  Application->SetErrorBoxPresenter([this](const std::string& text, const std::string& caption) {
    errorBoxes.push_back({text, caption});
  });
}

void WindowFixture::TearDown() {
  Application->DestroyForms();
  // The global would otherwise point at a destroyed form.
  Form1 = nullptr;
  // The recording presenter holds this fixture's address, so it must not outlive the test.
  Application->SetErrorBoxPresenter({});
  unsetenv("WINDIR");
}

void WindowFixture::OpenWindow(bool show) {
  Application->CreateForm(Form1);
  if (!show) return;
  Form1->Show();
  // A failed ASSERT leaves only this helper; the calling test goes on.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Window()));
}

QWidget& WindowFixture::Window() const {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->objectName() == "Form1") return *widget;
  }
  throw std::logic_error("the main window is not open");
}

template <class Widget>
Widget& WindowFixture::Child(const char* name) const {
  auto* child = Window().findChild<Widget*>(name);
  if (!child) throw std::logic_error(std::string("the main window has no widget ") + name);
  return *child;
}

QLabel& WindowFixture::Label(const char* name) const {
  return Child<QLabel>(name);
}

QPushButton& WindowFixture::Button() const {
  return Child<QPushButton>("Button1");
}

void WindowFixture::ClickButton() {
  QTest::mouseClick(&Button(), Qt::LeftButton);
}

// Checks each value on both sides, the form layer's property and the Qt widget, so a change that
// fails to reach the widget shows up.
void WindowFixture::ExpectShows(const Presentation& expected) const {
  EXPECT_EQ(Form1->Button1->Tag, expected.Tag);
  EXPECT_EQ(Form1->Button1->Caption(), expected.ButtonCaption);
  EXPECT_EQ(Utf8(Button().text()), expected.ButtonCaption);
  EXPECT_EQ(Form1->Label3->Caption(), expected.StateText);
  EXPECT_EQ(Utf8(Label("Label3").text()), expected.StateText);
  EXPECT_EQ(Form1->Label3->Font().Color, expected.StateColor);
  const QColor drawn = Label("Label3").palette().color(QPalette::WindowText);
  EXPECT_EQ(drawn, QColor(RedOf(expected.StateColor), GreenOf(expected.StateColor),
                          BlueOf(expected.StateColor)));
}

void WindowFixture::StoreKeyText(const std::string& text) const {
  WriteFileBytes(SettingsPath(), FileWithKey(text));
}

std::string FileWithKey(const std::string& text) {
  return "[ABD]\r\nRecompute=" + text + "\r\n";
}

// An empty file gives an empty string, so it stays distinct from no file.
std::optional<std::string> WindowFixture::SettingsFile() const {
  if (!std::filesystem::exists(SettingsPath())) return std::nullopt;
  return ReadFileBytes(SettingsPath());
}
