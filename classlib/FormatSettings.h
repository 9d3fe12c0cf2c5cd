#pragma once
// The class library's record of text formats for dates, times and numbers, reduced to the
// fields the conversions here use, and the user's locale that fills it.

#include <string>

#include "safeini/Export.h"

struct SAFEINI_EXPORT TFormatSettings {
  // Date and time formats: runs of d, m, y (date) and h, n, s, z (time) stand for the parts,
  // "/" for DateSeparator, ":" for TimeSeparator; every other character stands for itself.
  std::string ShortDateFormat;
  std::string LongDateFormat;
  std::string ShortTimeFormat;
  std::string LongTimeFormat;
  char DateSeparator = '/';
  char TimeSeparator = ':';
  char DecimalSeparator = '.';
  // Morning and afternoon markers; a time may carry one of them or "AM" / "PM".
  std::string TimeAMString;
  std::string TimePMString;
  // There is no window for two-digit years: a year read with one or two digits always lies
  // in the current century.
};

// The formats of the user's locale, in the class library's letters.
SAFEINI_EXPORT TFormatSettings UserLocaleFormatSettings();
