#include "Clock.h"

TDateTime DeadlineAfter(std::int64_t milliseconds, TDateTime start) {
  constexpr double kMsPerDay = 86400000.0;
  return (start * kMsPerDay + static_cast<double>(milliseconds)) / kMsPerDay;
}
