#pragma once
// Date-time values for tests, built from their parts.

#include "classlib/DateTime.h"
#include "classlib/DateTimeConversions.h"

// The date-time of a valid date and time; a negative day takes the time away.
inline TDateTime At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                    int millisecond = 0) {
  const TDateTime date = TryEncodeDate(year, month, day).value();
  const TDateTime time = TryEncodeTime(hour, minute, second, millisecond).value();
  return date < 0 ? date - time : date + time;
}

inline int CurrentYear() {
  int year = 2000;
  while (At(year + 1, 1, 1) <= Now()) ++year;
  return year;
}

// A date-time this many milliseconds away (fractions allowed).
inline TDateTime PlusMs(TDateTime value, double milliseconds) {
  return value + milliseconds / 86'400'000.0;
}
