// Date-time values of the system clock and deadlines counted from them.
#include <gtest/gtest.h>

#include "classlib/DateTime.h"
#include "classlib/Deadline.h"
#include "os/Clock.h"

namespace {

TEST(DeadlineAfter, AddsMillisecondsToADayCount) {
  EXPECT_DOUBLE_EQ(DeadlineAfter(86400000, 45000.0), 45001.0);
  EXPECT_DOUBLE_EQ(DeadlineAfter(43200000, 45000.25), 45000.75);
  EXPECT_NEAR((DeadlineAfter(1000, 45000.5) - 45000.5) * 86400000.0, 1000.0, 1e-3);
}

TEST(Now, IsTodayAndMovesForward) {
  const TDateTime first = Now();
  EXPECT_GT(first, 46000.0);  // after December 2025
  os::Sleep(5);
  EXPECT_GT(Now(), first);
}

}  // namespace
