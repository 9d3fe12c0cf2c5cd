#pragma once
// Dates, times and date-times as texts in the forms a TFormatSettings record gives, and the
// readers of such texts.
//
// A date-time's whole part counts days from 30 December 1899, negative before it; the
// magnitude of its fraction is the time of day. Before a value is written it is rounded to
// the millisecond, and its date and time are both taken from the rounded value.

#include <optional>
#include <string>
#include <string_view>

#include "DateTime.h"
#include "FormatSettings.h"
#include "safeini/Export.h"

// The day of a valid date (year 1 to 9999), the time of day of a valid time (hours below
// 24, minutes and seconds below 60, milliseconds below 1000), or nothing.
SAFEINI_EXPORT std::optional<TDateTime> TryEncodeDate(int year, int month, int day);
SAFEINI_EXPORT std::optional<TDateTime> TryEncodeTime(int hour, int minute, int second,
                                                      int millisecond);

// The writers: the date in ShortDateFormat, the time in LongTimeFormat, and the date-time
// as the date followed, when its hours, minutes or seconds are not all zero, by a blank and
// the time. A value whose date lies outside the years 1 to 9999 raises EConvertError.
SAFEINI_EXPORT std::string DateToStr(TDateTime value, const TFormatSettings& formats);
SAFEINI_EXPORT std::string TimeToStr(TDateTime value, const TFormatSettings& formats);
SAFEINI_EXPORT std::string DateTimeToStr(TDateTime value, const TFormatSettings& formats);

// The readers raise EConvertError for a text they reject. Blanks (spaces) may stand before
// each number, separator and marker and at the end; a number is a run of digits that ends
// at a non-digit or once its value has reached 1000.
//
// Date: two or three numbers parted by DateSeparator, in the order of ShortDateFormat (day,
// month, year for "dd.mm.yyyy"), and after three numbers optionally one more DateSeparator.
// Two numbers are the day and month of the current year; a year of one or two digits lies in
// the current century. The whole text must make a valid date.
SAFEINI_EXPORT TDateTime StrToDate(std::string_view text, const TFormatSettings& formats);
// Time: hours, optionally TimeSeparator and minutes, then optionally TimeSeparator and
// seconds, then optionally DecimalSeparator and milliseconds; a morning or afternoon marker
// before or after the numbers (then the hours are 1 to 12). The whole text must be used.
SAFEINI_EXPORT TDateTime StrToTime(std::string_view text, const TFormatSettings& formats);
// Date-time: a date, then, if text remains, a time, after which nothing is examined. When
// that fails, a time alone on day 0.
SAFEINI_EXPORT TDateTime StrToDateTime(std::string_view text, const TFormatSettings& formats);
