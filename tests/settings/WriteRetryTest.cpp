// Writes the system refuses: which are tried again, for how long, and what is reported.
#include <gtest/gtest.h>

#include <chrono>

#include "FaultyProfile.h"
#include "SettingsFixture.h"
#include "SystemCodes.h"
#include "SystemErrors.h"
#include "Wine.h"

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

TEST_F(WriteRetry, AFailedKeyLeavesWhatWasWrittenBeforeIt) {
  SKIP_UNDER_WINE(kWineLongWrites);
  const std::string oldValue = std::string(65532, 'o') + "old";
  const std::string newValue = std::string(65532, 'n') + std::string(65532, 'm') + "new";
  struct Case {
    int failingKey;  // 0 value key, 1 count, 2 hash, 3 line 2, 4 line 3
    std::string readBack;
  } cases[] = {
      {0, std::string(65532, 'o')},  // old companions are gone already
      {1, std::string(65532, 'n')},
      {2, std::string(65532, 'n')},
      {3, std::string(65532, 'n')},
      {4, std::string(65532, 'n') + std::string(65532, 'm')},
  };
  for (const Case& c : cases) {
    {
      FaultyProfile clean;
      TSafeIniFile file(path);
      file.WriteString("S", "K", oldValue);
    }
    FaultyProfile faulty;
    faulty.FailNext(Target::KeyWrites, codes::kDiskFull, 1, c.failingKey);
    EXPECT_NE(WriteMessage(newValue), "<written>");
    TSafeIniFile file(path);
    EXPECT_EQ(file.ReadString("S", "K", ""), c.readBack) << c.failingKey;
  }
}

TEST_F(WriteRetry, RefusedFlushAfterAWriteIsRetriedThenReported) {
  SKIP_UNDER_WINE(kWineFlushFails);
  autoFlush = true;
  profile.FailNext(Target::Flushes, codes::kDiskFull, -1);
  EXPECT_EQ(WriteMessage("v"), "TSafeIniFile.WriteString -> " + os::SystemErrorText(codes::kDiskFull) +
                               " -> Не удалось записать изменения в файл " + path);
  EXPECT_EQ(profile.Attempts(Target::Flushes), 2);  // once in WriteString, once when freed
  EXPECT_EQ(RawKey("S", "K"), "v");                 // the key stays written

  FaultyProfile busy;
  busy.FailNext(Target::Flushes, codes::kBusy, 5);
  EXPECT_EQ(WriteMessage("w"), "<written>");
  EXPECT_EQ(busy.Attempts(Target::Flushes), 7);  // six in the loop, one when freed
}

}  // namespace
