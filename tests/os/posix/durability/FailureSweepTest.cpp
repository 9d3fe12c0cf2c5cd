// Every system call of every write path made to fail, once and from then on, with an I/O
// error and with a full disk. Whatever fails, the file holds its old content or its new (once
// its next reader has put back what a write cut off left), a write that reports success has
// made its new content durable, a write that did not fails with the system's reason, and
// nothing left behind stands in the way of the next write.
#include <gtest/gtest.h>

#include <cerrno>
#include <iostream>
#include <map>

#include "CrashStates.h"
#include "SystemCallFaults.h"
#include "TempDir.h"
#include "WritePaths.h"
#include "os/SystemErrors.h"
#include "settings/UnitSettings.h"

namespace {

class FailureSweep : public ::testing::TestWithParam<WritePath> {
 protected:
  void TearDown() override { WriteRetryWindowMs = window_; }



  TempDir dir_;
  const std::int64_t window_ = WriteRetryWindowMs;
};

TEST_P(FailureSweep, EveryCallFailing) {
  const WritePath& path = GetParam();
  Prepare(path, dir_);
  const std::vector<std::string> namesBefore = Names(dir_);
  int calls = 0;
  std::map<std::string, int> kinds;
  {
    SystemCallFaults count(dir_.Path().string());
    ASSERT_EQ(RunWritePath(path, dir_), "");
    calls = count.Calls();
    for (int n = 1; n <= calls; ++n) ++kinds[count.CallName(n)];
  }
  const std::string after = AsTheNextReaderFindsIt(dir_);
  ASSERT_NE(after, path.before);

  int failures = 0;
  for (int first = 1; first <= calls; ++first) {
    for (int code : {EIO, ENOSPC}) {
      for (bool fromThenOn : {false, true}) {
        Prepare(path, dir_);
        const CrashStates crash(dir_.Path().string());
        // A failure that passes is tried again (once is enough); one that stays is reported
        // at once rather than after a second of retries.
        WriteRetryWindowMs = fromThenOn ? 0 : 200;
        std::string message;
        std::vector<DiskEvent> events;
        std::string failed;
        {
          SystemCallFaults faults(dir_.Path().string());
          faults.FailFrom(first, code, fromThenOn);
          message = RunWritePath(path, dir_);
          faults.StopFailing();
          events = faults.Events();
          if (!faults.Failed().empty()) failed = faults.CallName(faults.Failed().front());
        }
        WriteRetryWindowMs = window_;
        if (failed.empty()) continue;
        SCOPED_TRACE("call " + std::to_string(first) + " (" + failed + ") failing with " +
                     os::SystemErrorText(code) + (fromThenOn ? " from then on" : " once"));
        ++failures;
        if (message.empty()) {
          ExpectEveryCrashStateReads(crash, events, after);
        } else {
          EXPECT_NE(message.find(os::SystemErrorText(code)), std::string::npos) << message;
        }
        const std::string found = AsTheNextReaderFindsIt(dir_);
        EXPECT_TRUE(found == path.before || found == after) << found;
        if (message.empty()) {
          EXPECT_EQ(found, after);
        }
        // Nothing in the way of the next write, and nothing left behind.
        EXPECT_EQ(RunWritePath(WritePath{"Later", {}, {}, {}, [](TSafeIniFile& file) {
                        file.WriteString("Later", "key", "value");
                      }},
                      dir_),
                  "");
        std::vector<std::string> expectedNames = namesBefore;
        std::erase(expectedNames, ".cnf.ini.undo");
        if (std::find(expectedNames.begin(), expectedNames.end(), "cnf.ini") == expectedNames.end()) {
          expectedNames.insert(expectedNames.begin(), "cnf.ini");
        }
        EXPECT_EQ(Names(dir_), expectedNames);
      }
    }
  }
  EXPECT_GT(failures, 0);
  std::cout << path.name << ": " << calls << " calls swept (";
  for (const auto& [name, count] : kinds) std::cout << name << " " << count << ", ";
  std::cout << "), " << failures << " failing runs\n";
}

INSTANTIATE_TEST_SUITE_P(WritePaths, FailureSweep, ::testing::ValuesIn(AllWritePaths()),
                         [](const ::testing::TestParamInfo<WritePath>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
