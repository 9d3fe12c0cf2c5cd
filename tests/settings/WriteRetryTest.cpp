// Writes the system refuses: which are tried again, for how long, and what is reported.
#include <gtest/gtest.h>

#include <chrono>

#include "FaultyProfile.h"
#include "SettingsFixture.h"
#include "SystemCodes.h"
#include "os/SystemErrors.h"

namespace {

using Target = FaultyProfile::Target;

class WriteRetry : public SettingsFixture {
 protected:
  std::string WriteMessage(const std::string& value) {
    TSafeIniFile file(path);
    file.SetAutoFlush(autoFlush);
    try {
      file.WriteString("S", "K", value);
    } catch (const EIniFileException& error) {
      return error.Message();
    }
    return "<written>";
  }

  FaultyProfile profile;
  bool autoFlush = false;
};

TEST_F(WriteRetry, GiveUpCodesEndTheWriteAfterOneAttempt) {
  for (std::uint32_t code : codes::kPermanent) {
    FaultyProfile faulty;
    faulty.FailNext(Target::KeyWrites, code, -1);
    EXPECT_EQ(WriteMessage("v"), "TSafeIniFile.WriteString -> " + os::SystemErrorText(code) +
                                     " -> Unable to write to " + path);
    EXPECT_EQ(faulty.Attempts(Target::KeyWrites), 1) << code;
  }
}

TEST_F(WriteRetry, OtherCodesAreRetriedEvery20MsForTheWholeWindow) {
  profile.FailNext(Target::KeyWrites, codes::kAccessDenied, -1);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(WriteMessage("v"),
            "TSafeIniFile.WriteString -> " + os::SystemErrorText(codes::kAccessDenied) +
                " -> Unable to write to " + path);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_GE(elapsed, std::chrono::milliseconds(1000));
  // One attempt, then one every 20 ms until the window has passed (fewer when the machine is
  // slow, never more).
  EXPECT_GE(profile.Attempts(Target::KeyWrites), 10);
  EXPECT_LE(profile.Attempts(Target::KeyWrites), 51);
}

TEST_F(WriteRetry, PassingFailureIsCured) {
  profile.FailNext(Target::KeyWrites, codes::kBusy, 3);
  EXPECT_EQ(WriteMessage("v"), "<written>");
  EXPECT_EQ(profile.Attempts(Target::KeyWrites), 4);
  EXPECT_EQ(RawKey("S", "K"), "v");
}

// A value is written whole or not at all: whichever of its keys fails, the file keeps the old
// value, byte for byte.
TEST_F(WriteRetry, AFailedKeyLeavesTheOldValue) {
  SKIP_WHERE_KEYS_ARE_WRITTEN_ONE_BY_ONE();
  const std::string oldValue = std::string(65532, 'o') + "old";
  const std::string newValue = std::string(65532, 'n') + std::string(65532, 'm') + "new";
  // The value key, the count, the hash, line 2, line 3.
  for (int failingKey = 0; failingKey < 5; ++failingKey) {
    {
      FaultyProfile clean;
      TSafeIniFile file(path);
      file.WriteString("S", "K", oldValue);
    }
    const std::string before = FileText();
    FaultyProfile faulty;
    faulty.FailNext(Target::KeyWrites, codes::kDiskFull, 1, failingKey);
    EXPECT_EQ(WriteMessage(newValue),
              "TSafeIniFile.WriteString -> No space left on device -> "
              "Unable to write to " +
                  path)
        << failingKey;
    EXPECT_EQ(faulty.Attempts(Target::KeyWrites), failingKey + 1);
    EXPECT_EQ(FileText(), before) << failingKey;
  }
}

// The file is replaced once, after the value's last key: that replacement is retried and
// reported as a key write is.
TEST_F(WriteRetry, RefusedReplacementIsRetriedThenReportedAndLeavesTheOldValue) {
  SKIP_WHERE_KEYS_ARE_WRITTEN_ONE_BY_ONE();
  const std::string newValue = std::string(65532, 'n') + "new";
  {
    TSafeIniFile file(path);
    file.WriteString("S", "K", "old");
  }
  const std::string before = FileText();
  struct Case {
    std::uint32_t code;
    int minAttempts, maxAttempts;
  } cases[] = {{codes::kDiskFull, 1, 1}, {codes::kAccessDenied, 10, 51}};
  for (const Case& c : cases) {
    FaultyProfile faulty;
    faulty.FailNext(Target::Commits, c.code, -1);
    EXPECT_EQ(WriteMessage(newValue), "TSafeIniFile.WriteString -> " + os::SystemErrorText(c.code) +
                                          " -> Unable to write to " + path);
    EXPECT_GE(faulty.Attempts(Target::Commits), c.minAttempts) << c.code;
    EXPECT_LE(faulty.Attempts(Target::Commits), c.maxAttempts) << c.code;
    EXPECT_EQ(FileText(), before) << c.code;
  }
  FaultyProfile busy;
  busy.FailNext(Target::Commits, codes::kBusy, 3);
  EXPECT_EQ(WriteMessage(newValue), "<written>");
  EXPECT_EQ(busy.Attempts(Target::Commits), 4);
  EXPECT_EQ(TSafeIniFile(path).ReadString("S", "K", ""), newValue);
}

TEST_F(WriteRetry, RefusedFlushAfterAWriteIsRetriedThenReported) {
  autoFlush = true;
  profile.FailNext(Target::Flushes, codes::kDiskFull, -1);
  EXPECT_EQ(WriteMessage("v"), "TSafeIniFile.WriteString -> " + os::SystemErrorText(codes::kDiskFull) +
                               " -> Не удалось записать изменения в файл " + path);
  // Once in WriteString; the write itself was durable, so nothing is left when it is freed.
  EXPECT_EQ(profile.Attempts(Target::Flushes), kKeysWrittenOneByOne ? 2 : 1);
  EXPECT_EQ(RawKey("S", "K"), "v");                 // the key stays written

  FaultyProfile busy;
  busy.FailNext(Target::Flushes, codes::kBusy, 5);
  EXPECT_EQ(WriteMessage("w"), "<written>");
  // Six in the loop; our engine then has nothing left to flush when the object is freed, while
  // on Windows the destructor flushes once more.
  EXPECT_EQ(busy.Attempts(Target::Flushes), kKeysWrittenOneByOne ? 7 : 6);
}

}  // namespace
