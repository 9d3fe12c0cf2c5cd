#pragma once
// The system clock and sleeping.

#include <cstdint>

namespace os {

// A moment of the local calendar as the system clock tells it; always a valid date and time.
struct LocalTime {
  int year;
  int month;
  int day;
  int hour;
  int minute;
  int second;
  int millisecond;
};

// The current local date and time of the system clock, to the millisecond.
LocalTime LocalNow();

void Sleep(std::uint32_t milliseconds);

}  // namespace os
