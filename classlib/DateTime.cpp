#include "DateTime.h"

#include "DateTimeConversions.h"
#include "Deadline.h"
#include "os/Clock.h"

TDateTime Now() {
  const os::LocalTime now = os::LocalNow();
  // The system's calendar fields are always a valid date and time.
  return *TryEncodeDate(now.year, now.month, now.day) +
         *TryEncodeTime(now.hour, now.minute, now.second, now.millisecond);
}

TDateTime DeadlineAfter(std::int64_t milliseconds, TDateTime start) {
  constexpr double kMsPerDay = 86400000.0;
  return (start * kMsPerDay + static_cast<double>(milliseconds)) / kMsPerDay;
}
