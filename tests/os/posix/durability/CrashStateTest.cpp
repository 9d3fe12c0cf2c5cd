// A power cut at any instant of every write path: each state the file system may be left in,
// with the data and names not yet synced lost or torn, reads as the old file or the new one,
// and once a write has reported success, as the new one only.
#include <gtest/gtest.h>

#include <iostream>

#include "CrashStates.h"
#include "SystemCallFaults.h"
#include "TempDir.h"
#include "WritePaths.h"

namespace {

class CrashState : public ::testing::TestWithParam<WritePath> {};

TEST_P(CrashState, EveryInstantLeavesTheOldFileOrTheNew) {
  const WritePath& path = GetParam();
  TempDir dir;
  Prepare(path, dir);
  const CrashStates crash(dir.Path().string());
  std::vector<DiskEvent> events;
  {
    SystemCallFaults record(dir.Path().string());
    ASSERT_EQ(RunWritePath(path, dir), "");
    events = record.Events();
  }
  const std::string after = AsTheNextReaderFindsIt(dir);
  std::size_t states = 0;
  for (std::size_t applied = 0; applied <= events.size(); ++applied) {
    for (const DirectoryState& state : crash.After(events, applied)) {
      TempDir replay;
      crash.Materialise(state, replay.Path().string());
      const std::string found = AsTheNextReaderFindsIt(replay);
      SCOPED_TRACE("a power cut after " + std::to_string(applied) + " of " +
                   std::to_string(events.size()) + " steps");
      if (applied == events.size()) {
        EXPECT_EQ(found, after) << "the write reported success before it was durable";
      } else {
        EXPECT_TRUE(found == path.before || found == after) << found;
      }
      ++states;
    }
  }
  EXPECT_GT(states, events.size());
  std::cout << path.name << ": " << events.size() << " steps on the disk, " << states
            << " crash states read\n";
}

INSTANTIATE_TEST_SUITE_P(WritePaths, CrashState, ::testing::ValuesIn(AllWritePaths()),
                         [](const ::testing::TestParamInfo<WritePath>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
