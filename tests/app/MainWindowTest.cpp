// The statistics switch as the user meets it: what the window shows for each text in the
// settings file, what each click writes, and how failures reach the error box.
#include <errno.h>

#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "FaultyProfile.h"
#include "WindowFixture.h"
#include "os/SystemErrors.h"

namespace {

using MainWindowTest = WindowFixture;

// Each row pairs a settings file's bytes with the look the window must have on opening.
struct StoredCase {
  const char* label;
  std::optional<std::string> file;  // none: no settings file at all
  // A pointer, since the Presentations are built in another translation unit: their addresses are
  // valid while this table is initialized, but their strings may not exist yet.
  const Presentation* expected;
};

// Texts as the file stores them; the engine takes one pair of quotes away, so a blank at
// either end of the value survives only in quotes.
const StoredCase kStoredCases[] = {
    {"NoFile", std::nullopt, &kEnabled},
    {"NoSection", "[Other]\r\nRecompute=0\r\n", &kEnabled},
    {"NoKey", "[ABD]\r\nOther=0\r\n", &kEnabled},
    {"One", FileWithKey("1"), &kEnabled},
    {"PlusOne", FileWithKey("+1"), &kEnabled},
    {"LeadingZero", FileWithKey("01"), &kEnabled},
    {"HexLowerPrefix", FileWithKey("0x1"), &kEnabled},
    {"HexUpperPrefix", FileWithKey("0X01"), &kEnabled},
    {"HexX", FileWithKey("x1"), &kEnabled},
    {"HexDollar", FileWithKey("$1"), &kEnabled},
    {"BlankBefore", FileWithKey("\" 1\""), &kEnabled},
    {"Empty", FileWithKey(""), &kEnabled},
    {"Word", FileWithKey("выключено"), &kEnabled},
    {"Fraction", FileWithKey("1.5"), &kEnabled},
    {"TrailingLetter", FileWithKey("1x"), &kEnabled},
    {"BlankAfter", FileWithKey("\"1 \""), &kEnabled},
    {"BeyondInt32", FileWithKey("2147483648"), &kEnabled},
    {"Zero", FileWithKey("0"), &kDisabled},
    {"Two", FileWithKey("2"), &kDisabled},
    {"MinusOne", FileWithKey("-1"), &kDisabled},
    {"HexZero", FileWithKey("0x0"), &kDisabled},
    {"DoubleZero", FileWithKey("00"), &kDisabled},
};

// GoogleTest finds this by argument-dependent lookup and reports a failing case by its label
// rather than as raw bytes.
void PrintTo(const StoredCase& stored, std::ostream* out) {
  *out << stored.label;
}

class StoredTextTest : public WindowFixture, public ::testing::WithParamInterface<StoredCase> {};

// Runs once per row. The rows fix the reading rule: 1 in each spelling tried is enabled, the other
// integers tried are disabled, and text that is no 32-bit integer counts as enabled. So "0x0"
// shows kDisabled, while "1.5" and 2147483648, one above the largest std::int32_t, show kEnabled.
TEST_P(StoredTextTest, WindowShowsTheStateAndWritesNothing) {
  const StoredCase& stored = GetParam();
  if (stored.file) WriteFileBytes(SettingsPath(), *stored.file);
  OpenWindow();
  ExpectShows(*stored.expected);
  // With no file at the start both sides are std::nullopt, so a window that creates the file on
  // opening fails here.
  EXPECT_EQ(SettingsFile(), stored.file);
  EXPECT_TRUE(errorBoxes.empty());
}

// The label becomes part of the test's name, so it must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Texts, StoredTextTest, ::testing::ValuesIn(kStoredCases),
                         [](const auto& info) { return std::string(info.param.label); });

struct ClickCase {
  const char* label;
  std::optional<std::string> start;
  const char* firstWrite;
  const char* secondWrite;
};

void PrintTo(const ClickCase& click, std::ostream* out) {
  *out << click.label;
}

class ClickTest : public WindowFixture, public ::testing::WithParamInterface<ClickCase> {};

// The start text decides the order of writes: "2" is shown as disabled, so the clicks write "1"
// then "0"; a missing key is shown as enabled, so they write "0" then "1".
TEST_P(ClickTest, EachClickShowsAndWritesTheOppositeState) {
  const ClickCase& click = GetParam();
  if (click.start) StoreKeyText(*click.start);
  OpenWindow();
  for (const char* written : {click.firstWrite, click.secondWrite}) {
    ClickButton();
    EXPECT_EQ(SettingsFile(), FileWithKey(written));
    // Wrapped in std::string because comparing two const char* would compare addresses.
    ExpectShows(std::string(written) == "1" ? kEnabled : kDisabled);
  }
  EXPECT_TRUE(errorBoxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Clicks, ClickTest,
                         ::testing::Values(ClickCase{"FromNoKey", std::nullopt, "0", "1"},
                                           ClickCase{"FromTwo", "2", "1", "0"},
                                           ClickCase{"FromOne", "1", "0", "1"}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(MainWindowTest, ClickWritesTheOppositeOfTheShownStateWhateverTheFileHoldsNow) {
  // Each text stored behind the window's back reads as the opposite of what is shown. With "1"
  // shown and "00" now in the file, a click that read the file again would write "1" instead of
  // "0".
  struct {
    const char* shown;
    const char* changedByOthers;
    const char* written;
  } const cases[] = {{"1", "00", "0"}, {"0", "x1", "1"}};
  for (const auto& change : cases) {
    SCOPED_TRACE(change.changedByOthers);
    StoreKeyText(change.shown);
    OpenWindow();
    StoreKeyText(change.changedByOthers);
    ClickButton();
    EXPECT_EQ(SettingsFile(), FileWithKey(change.written));
    // The next pass opens a window of the same object name, and Window() returns the first match,
    // so the old one must go first.
    Application->DestroyForms();
  }
}

TEST_F(MainWindowTest, ClosingTheWindowWritesNothing) {
  OpenWindow();
  Window().close();
  EXPECT_EQ(SettingsFile(), std::nullopt);
  Application->DestroyForms();

  OpenWindow();
  ClickButton();
  const auto modified = std::filesystem::last_write_time(SettingsPath());
  const auto written = SettingsFile();
  Window().close();
  EXPECT_EQ(SettingsFile(), written);
  // The time stamp can reveal a rewrite with identical bytes, which comparing contents cannot.
  EXPECT_EQ(std::filesystem::last_write_time(SettingsPath()), modified);
}

TEST_F(MainWindowTest, FailedReadShowsOneErrorBoxThenTheUntouchedWindow) {
  StoreKeyText("0");
  {
    FaultyProfile profile;
    // The error code is 0, so the expected message carries no system reason, unlike the ENOSPC
    // case below.
    profile.FailNext(FaultyProfile::Target::Reads, 0);
    OpenWindow();
  }
  ASSERT_EQ(errorBoxes.size(), 1u);
  EXPECT_EQ(errorBoxes[0].Text,
            "TSafeIniFile.ReadString -> Unable to read " + SettingsPath() + ".");
  EXPECT_EQ(errorBoxes[0].Caption, Application->Title);
  ExpectShows(kUntouched);
  EXPECT_TRUE(Form1->Label3->Font().Bold);
  EXPECT_TRUE(Label("Label3").font().bold());

  ClickButton();
  ExpectShows(kEnabled);
  EXPECT_EQ(SettingsFile(), FileWithKey("1"));
  EXPECT_EQ(errorBoxes.size(), 1u);
}

TEST_F(MainWindowTest, FailedWriteShowsOneErrorBoxAndKeepsTheNewState) {
  OpenWindow();
  {
    FaultyProfile profile;
    // A count of -1 refuses every write while the profile lives, so no retry can get through.
    // Leaving the block ends the fault, and the later click writes normally.
    profile.FailNext(FaultyProfile::Target::KeyWrites, ENOSPC, -1);
    ClickButton();
  }
  ASSERT_EQ(errorBoxes.size(), 1u);
  EXPECT_EQ(errorBoxes[0].Text, "TSafeIniFile.WriteString -> " + os::SystemErrorText(ENOSPC) +
                                    " -> Unable to write to " + SettingsPath() + ".");
  ExpectShows(kDisabled);
  EXPECT_EQ(SettingsFile(), std::nullopt);

  // The next click flips from what the window shows.
  ClickButton();
  ExpectShows(kEnabled);
  EXPECT_EQ(SettingsFile(), FileWithKey("1"));
}

// Takes a picture of the window, as the screen shows it, when the first key write starts.
class ScreenAtFirstWrite : public FaultyProfile {
 public:
  explicit ScreenAtFirstWrite(QWidget& window) : window_(window) {}

  bool WritePrivateProfileStringA(const char* section, const char* key, const char* text,
                                  const char* fileName) override {
    // In the Windows API null arguments here mean a deletion or a flush, so only a write of a
    // key's text counts. The picture is taken before the base class can refuse, and retries leave
    // it alone because it is no longer null.
    if (section && key && text && picture.isNull()) picture = OnScreen(window_);
    return FaultyProfile::WritePrivateProfileStringA(section, key, text, fileName);
  }

  static QImage OnScreen(QWidget& window) {
    // Takes what is already on the screen; QWidget::grab would paint the widget anew and hide a
    // repaint that had not happened yet.
    return window.screen()->grabWindow(window.winId()).toImage();
  }

  QImage picture;

 private:
  QWidget& window_;
};

// A write that is refused and retried takes a while: the screen shows the new state, and the
// button at rest, while it lasts, exactly as after the click.
TEST_F(MainWindowTest, NewStateIsOnTheScreenBeforeTheWriteStarts) {
  OpenWindow();
  const QImage before = ScreenAtFirstWrite::OnScreen(Window());
  ScreenAtFirstWrite profile(Window());
  // Three refusals cost at least three pauses of kWriteRetryPauseMs, 60 ms in all, before the
  // fourth try succeeds.
  profile.FailNext(FaultyProfile::Target::KeyWrites, EBUSY, 3);
  ClickButton();
  ExpectShows(kDisabled);
  EXPECT_EQ(SettingsFile(), FileWithKey("0"));
  Window().repaint();
  const QImage after = ScreenAtFirstWrite::OnScreen(Window());
  ASSERT_FALSE(profile.picture.isNull());
  // Without this, a click that changed nothing on the screen would pass the next comparison.
  EXPECT_TRUE(after != before);
  EXPECT_TRUE(profile.picture == after) << "the screen showed another picture during the write";
}

// The toolkit's own box: looked at while it is up, then closed with its OK button.
class ToolkitErrorBoxTest : public WindowFixture {
 protected:
  // A null `owner` can mean no box or a box without an owner, so the tests check `boxes` as well.
  struct Seen {
    int boxes = 0;
    QString text;
    QString caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QWidget* owner = nullptr;
  };

  void SetUp() override {
    WindowFixture::SetUp();
    // Must follow the base SetUp, which installs the recording presenter; an empty one brings the
    // toolkit's box back.
    Application->SetErrorBoxPresenter({});
  }

  // Watches for the box until `action` is over, answering it with OK.
  void WatchBoxesDuring(const std::function<void()>& action) {
    // The box runs its own event loop inside `action`, which cannot return until the box is
    // closed, so a timer firing in that loop has to answer it. The OK click closes the box, so
    // each is counted once.
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      ++seen.boxes;
      seen.text = box->text();
      seen.caption = box->windowTitle();
      seen.icon = box->icon();
      seen.buttons = box->standardButtons();
      seen.owner = box->parentWidget();
      box->button(QMessageBox::Ok)->click();
    });
    watcher.start(10);
    action();
  }

  Seen seen;
};

TEST_F(ToolkitErrorBoxTest, FailedWriteShowsAModalStopBoxOwnedByTheWindow) {
  OpenWindow();
  FaultyProfile profile;
  profile.FailNext(FaultyProfile::Target::KeyWrites, ENOSPC);
  WatchBoxesDuring([this] { ClickButton(); });

  EXPECT_EQ(seen.boxes, 1);
  EXPECT_EQ(seen.icon, QMessageBox::Critical);
  EXPECT_EQ(seen.buttons, QMessageBox::Ok);
  EXPECT_EQ(seen.caption.toStdString(), Application->Title);
  EXPECT_TRUE(seen.text.endsWith(QString::fromStdString(SettingsPath() + ".")));
  EXPECT_EQ(seen.owner, &Window());
  // The window stays open and usable.
  EXPECT_TRUE(Window().isVisible());
  // No watcher runs now, so a second box would have nobody to close it; the first click must have
  // used up the refusal.
  ClickButton();
  ExpectShows(kEnabled);
}

TEST_F(ToolkitErrorBoxTest, FailedReadShowsTheBoxBeforeTheWindowWithoutAnOwner) {
  FaultyProfile profile;
  profile.FailNext(FaultyProfile::Target::Reads, 0);
  // Created but not shown: the settings are read during creation, so the box comes up before a
  // visible window could own it.
  WatchBoxesDuring([this] { OpenWindow(false); });

  EXPECT_EQ(seen.boxes, 1);
  EXPECT_EQ(seen.owner, nullptr);
  EXPECT_FALSE(Window().isVisible());
}

}  // namespace
