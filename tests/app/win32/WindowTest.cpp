// statswitch.exe on the screen, driven from another process: the window as designed, what
// each key writes, the error boxes, and its texts whatever the system's ANSI code page.
// Usage: app_window_tests STATSWITCH FAULTY-STATSWITCH [GoogleTest options]
// The designed sizes are scaled to the screen's density.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "RunningWindow.h"
#include "Wine.h"

namespace {

std::string statswitch;
std::string faulty;  // takes the fault to make as its argument
int screenDpi = 96;

// Pixels of the design (96 pixels per inch) on this screen, rounded to the nearest.
LONG Scaled(LONG pixels) {
  return MulDiv(pixels, screenDpi, 96);
}

const std::wstring kCaption = L"ЗЕЛВАРС: средство для управления сбором статистики по индексам БД";
const std::wstring kExplanation =
    L"ЗЕЛВАРС v.9 при запуске автоматически осуществляет сбор статистики по\r\n"
    L"использованию индексов во всех таблицах базы данных. За счет этого \r\n"
    L"может достигаться ускорение при дальнейшей работе ЗЕЛВАРС. Реальный\r\n"
    L"эффект от пересчета статистики зависит от многих факторов, и в некоторых\r\n"
    L"случаях может отсутствовать. Операция пересчета статистики может\r\n"
    L"занимать длительное время. Она выполняется долго в первый раз после \r\n"
    L"включения компьютера. Очередной пересчет выполняется намного быстрее.\r\n"
    L"Данная программа позволяет отключить сбор статистики.";
// The program file's name: the box's caption.
const std::wstring kBoxCaption = L"statswitch";
constexpr COLORREF kGreen = RGB(0, 128, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

struct Presentation {
  std::wstring button;
  std::wstring state;
  COLORREF colour;
  std::string file;  // after a press that shows this state
};
const Presentation kEnabled{L"Отключить сбор статистики", L"Включен", kGreen,
                            "[ABD]\r\nRecompute=1\r\n"};
const Presentation kDisabled{L"Включить сбор статистики", L"Отключен", kRed,
                             "[ABD]\r\nRecompute=0\r\n"};

std::string FileAfter(const std::string& expected) {
  Eventually([&] { return SettingsFile() == expected; });
  return SettingsFile();
}

class WindowTest : public testing::Test {
 protected:
  void SetUp() override { RemoveSettingsFile(); }
  void TearDown() override { RemoveSettingsFile(); }

  // Starts the program and finds its window with the controls in the description's order.
  void Open(const std::string& program = statswitch, const std::string& fault = "") {
    program_ = std::make_unique<RunningProgram>(program, fault);
    window_ = program_->WaitForWindow(kCaption);
    ASSERT_NE(window_, nullptr) << "no main window";
    const std::vector<HWND> controls = Children(window_);
    ASSERT_EQ(controls.size(), 4u);
    label1_ = controls[0];
    label2_ = controls[1];
    label3_ = controls[2];
    button_ = controls[3];
  }

  void ExpectShows(const Presentation& shown) {
    EXPECT_TRUE(Eventually([&] { return Text(label3_) == shown.state; }));
    EXPECT_EQ(Text(button_), shown.button);
    EXPECT_TRUE(Eventually([&] { return PixelsOfColour(label3_, shown.colour) > 20; }))
        << "the state is not drawn in its colour";
    EXPECT_EQ(PixelsOfColour(label3_, shown.colour == kGreen ? kRed : kGreen), 0);
  }

  // The error box that comes up now, with the stop icon and one button, OK.
  HWND ErrorBox() {
    HWND box = program_->WaitForWindow(kBoxCaption, L"#32770");
    if (!box) return nullptr;
    int icons = 0, buttons = 0;
    for (HWND control : Children(box)) {
      wchar_t kind[32] = L"";
      GetClassNameW(control, kind, 32);
      const LONG style = GetWindowLongW(control, GWL_STYLE);
      if (std::wstring(kind) == L"Static" && (style & SS_TYPEMASK) == SS_ICON) ++icons;
      if (std::wstring(kind) == L"Button" && IsWindowVisible(control)) {
        ++buttons;
        EXPECT_EQ(GetDlgCtrlID(control), IDOK);
      }
    }
    EXPECT_EQ(icons, 1);
    EXPECT_EQ(buttons, 1);
    return box;
  }

  // The box's message, as the system's "copy" of a message box gives it.
  static std::wstring Message(HWND box) {
    for (HWND control : Children(box)) {
      if (GetDlgCtrlID(control) == 0xFFFF) return Text(control);
    }
    return {};
  }

  std::unique_ptr<RunningProgram> program_;
  HWND window_ = nullptr, label1_ = nullptr, label2_ = nullptr, label3_ = nullptr,
       button_ = nullptr;
};

TEST_F(WindowTest, FrameIsAFixedDialogWithATaskbarButtonCentredOnTheScreen) {
  Open();
  EXPECT_EQ(Text(window_), kCaption);
  const LONG style = GetWindowLongW(window_, GWL_STYLE);
  EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_FALSE(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
  EXPECT_TRUE(GetWindowLongW(window_, GWL_EXSTYLE) & WS_EX_APPWINDOW);
  EXPECT_EQ(GetWindow(window_, GW_OWNER), nullptr);
  RECT client{};
  GetClientRect(window_, &client);
  EXPECT_EQ(client.right, Scaled(504));
  EXPECT_EQ(client.bottom, Scaled(236));
  RECT frame{}, screen{};
  GetWindowRect(window_, &frame);
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &screen, 0);
  EXPECT_LE(std::abs((frame.left + frame.right) - (screen.left + screen.right)), 2);
  EXPECT_LE(std::abs((frame.top + frame.bottom) - (screen.top + screen.bottom)), 2);
  // The button face behind everything that is not text.
  EXPECT_GT(PixelsOfColour(window_, GetSysColor(COLOR_BTNFACE)), client.right * client.bottom / 2);
}

TEST_F(WindowTest, ControlsSitWhereDescribedWithTheirTextsAndColours) {
  Open();
  const struct {
    HWND control;
    LONG left, top, width, height;
    TextFont font;
  } designed[] = {{label1_, 15, 11, 462, 128, {13, false}},
                  {label2_, 16, 152, 206, 16, {13, false}},
                  {label3_, 227, 151, 54, 19, {16, true}},  // 54 x 19 is "Label3"
                  {button_, 32, 192, 445, 25, {}}};
  const RECT client = ClientOnScreen(window_);
  // Where Label2's font runs wider than designed, so far that it reaches Label3 (Wine's
  // Tahoma draws Cyrillic wider than Windows' own), Label3 keeps its designed gap from it.
  RECT caption{};
  GetWindowRect(label2_, &caption);
  const LONG reach = caption.right - client.left;
  const LONG gap = Scaled(227) - Scaled(16) - Scaled(206);
  const LONG stateLeft = reach < Scaled(227) ? Scaled(227) : reach + gap;
  for (const auto& control : designed) {
    SCOPED_TRACE(control.left);
    RECT drawn{};
    GetWindowRect(control.control, &drawn);
    EXPECT_EQ(drawn.left - client.left,
              control.control == label3_ ? stateLeft : Scaled(control.left));
    EXPECT_EQ(drawn.top - client.top, Scaled(control.top));
    if (control.control == button_) {
      EXPECT_EQ(drawn.right - drawn.left, Scaled(control.width));
      EXPECT_EQ(drawn.bottom - drawn.top, Scaled(control.height));
      continue;
    }
    // A label is as large as its text in its font, Tahoma of the designed height and weight...
    const SIZE text =
        TextSize(Text(control.control), {Scaled(control.font.height), control.font.bold});
    EXPECT_EQ(drawn.right - drawn.left, text.cx);
    EXPECT_EQ(drawn.bottom - drawn.top, text.cy);
    // ...which is about as large as the design: Wine's copy of Tahoma draws Cyrillic up to a
    // tenth wider than Windows' own.
    if (control.control != label3_) {
      EXPECT_NEAR(drawn.right - drawn.left, Scaled(control.width), Scaled(control.width) / 10);
      EXPECT_NEAR(drawn.bottom - drawn.top, Scaled(control.height), 1);
    }
  }
  EXPECT_EQ(Text(label1_), kExplanation);
  EXPECT_EQ(Text(label2_), L"В данный момент сбор статистики:");
  EXPECT_GT(PixelsOfColour(label1_, kBlue), 500);
  EXPECT_EQ(PixelsOfColour(label2_, kBlue), 0);
  ExpectShows(kEnabled);
  EXPECT_EQ(Focused(window_), button_);
  EXPECT_EQ(SettingsFile(), "(none)") << "the start wrote the file";
}

TEST_F(WindowTest, EachKeyThatPressesTheButtonFlipsAndWritesTheState) {
  Open();
  const Presentation* shown = &kEnabled;
  for (WORD key : {VK_SPACE, VK_RETURN, VK_SPACE}) {
    SCOPED_TRACE(key);
    PressKey(window_, key);
    shown = shown == &kEnabled ? &kDisabled : &kEnabled;
    EXPECT_EQ(FileAfter(shown->file), shown->file);
    ExpectShows(*shown);
  }
  // Another process disables the switch while the window shows it disabled: a press still
  // writes the opposite of what the window shows.
  ASSERT_EQ(shown, &kDisabled);
  WriteSettingsFile("[ABD]\r\nRecompute=00\r\n");
  SendMessageW(button_, BM_CLICK, 0, 0);  // a click with the mouse
  EXPECT_EQ(FileAfter(kEnabled.file), kEnabled.file);
  ExpectShows(kEnabled);
}

TEST_F(WindowTest, ClosingEndsTheProgramAndWritesNothing) {
  Open();
  PressKey(window_, VK_SPACE);
  ASSERT_EQ(FileAfter(kDisabled.file), kDisabled.file);
  PostMessageW(window_, WM_CLOSE, 0, 0);
  EXPECT_EQ(program_->WaitForExit(), 0u);
  EXPECT_EQ(SettingsFile(), kDisabled.file);
}

TEST_F(WindowTest, FailedReadShowsTheBoxBeforeTheWindowWithItsDesignedTexts) {
  program_ = std::make_unique<RunningProgram>(faulty, "failed-read");
  HWND box = ErrorBox();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(Message(box).back(), L'.');
  EXPECT_FALSE(program_->Shows(kCaption)) << "the window came before the box was answered";
  EXPECT_EQ(GetWindow(box, GW_OWNER), nullptr);
  SendMessageW(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
  window_ = program_->WaitForWindow(kCaption);
  ASSERT_NE(window_, nullptr);
  const std::vector<HWND> controls = Children(window_);
  ASSERT_EQ(controls.size(), 4u);
  label3_ = controls[2];
  button_ = controls[3];
  EXPECT_EQ(Text(label3_), L"Label3");
  EXPECT_EQ(Text(button_), L"Button1");
  EXPECT_TRUE(Eventually([&] { return PixelsOfColour(label3_, kGreen) > 20; }));
  PressKey(window_, VK_SPACE);
  EXPECT_EQ(FileAfter(kEnabled.file), kEnabled.file);
  ExpectShows(kEnabled);
}

TEST_F(WindowTest, FailedWriteShowsTheBoxOverTheWindowWhichKeepsTheNewState) {
  // A folder where the settings file should be: every write fails, the read gives the default.
  ASSERT_TRUE(CreateDirectoryW(SettingsPath().c_str(), nullptr));
  Open();
  ExpectShows(kEnabled);
  PressKey(window_, VK_SPACE);
  HWND box = ErrorBox();
  ASSERT_NE(box, nullptr);
  // The system's text reads as the system wrote it, in whatever language and code page.
  wchar_t denied[512] = {};
  FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                 ERROR_ACCESS_DENIED, 0, denied, 512, nullptr);
  std::wstring systemText(denied);
  systemText.erase(systemText.find_last_not_of(L" .\r\n") + 1);
  EXPECT_EQ(Message(box), L"TSafeIniFile.WriteString -> " + systemText +
                              L" -> Unable to write to " + SettingsPath() + L".");
  EXPECT_EQ(GetWindow(box, GW_OWNER), window_);
  ExpectShows(kDisabled);
  SendMessageW(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
  EXPECT_TRUE(Eventually([&] { return !IsWindow(box); }));
  EXPECT_TRUE(IsWindowEnabled(window_));
}

TEST_F(WindowTest, PressShowsTheNewStateWhileItsWriteIsRetried) {
  SKIP_UNDER_WINE(
      "Wine hands a window's new pixels to the X screen when it next flushes the window's "
      "surface, which a thread busy retrying its write may not do before the write ends; "
      "Windows shows a repaint at once");
  Open(faulty, "slow-write");  // every write refused for a second, then given up
  ExpectShows(kEnabled);
  PressKey(window_, VK_SPACE);
  const DWORD pressed = GetTickCount();
  // The new state must reach the screen while the write is still being retried, that is
  // before the error box that ends the retries; a slow machine only makes the wait longer.
  bool painted = false;
  bool boxUp = false;
  while (!painted && !boxUp && GetTickCount() - pressed < 10000) {
    boxUp = program_->Shows(kBoxCaption);
    painted = !boxUp && PixelsOfColour(label3_, kRed) > 20;
    if (!painted && !boxUp) Sleep(20);
  }
  EXPECT_TRUE(painted) << "the new state waited for the write";
  HWND box = ErrorBox();
  ASSERT_NE(box, nullptr);
  EXPECT_GE(GetTickCount() - pressed, 900u);
  SendMessageW(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
  ExpectShows(kDisabled);
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (argc != 3) {
    fprintf(stderr, "usage: app_window_tests STATSWITCH FAULTY-STATSWITCH\n");
    return 2;
  }
  statswitch = argv[1];
  faulty = argv[2];
  // Measured as the program measures the screen, which is scaled by no one else.
  SetProcessDPIAware();
  HDC screen = GetDC(nullptr);
  screenDpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  // The texts must read right whatever code page the system takes bytes in.
  printf("ANSI code page %u, screen of %d pixels per inch\n", GetACP(), screenDpi);
  return RUN_ALL_TESTS();
}
