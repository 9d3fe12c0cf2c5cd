#include "FormatSettings.h"

#include "os/LocaleFormats.h"

namespace {

char FirstOf(const std::string& text, char fallback) {
  return text.empty() ? fallback : text[0];
}

// Windows writes the month as "M"; the class library's formats spell it "m".
std::string DateFormat(std::string format) {
  for (char& c : format) {
    if (c == 'M') c = 'm';
  }
  return format;
}

// Windows writes minutes as "m", hours of either clock as "h" or "H" and the marker as "t";
// the class library's formats spell minutes "n", hours "h", and place no marker.
std::string TimeFormat(const std::string& format) {
  std::string converted;
  for (char c : format) {
    if (c == 't') continue;
    converted += c == 'm' ? 'n' : c == 'H' ? 'h' : c;
  }
  while (!converted.empty() && converted.back() == ' ') converted.pop_back();
  while (!converted.empty() && converted.front() == ' ') converted.erase(0, 1);
  return converted;
}

}  // namespace

TFormatSettings UserLocaleFormatSettings() {
  const os::LocaleFormats locale = os::UserLocaleFormats();
  TFormatSettings formats;
  formats.ShortDateFormat = DateFormat(locale.shortDate);
  formats.LongDateFormat = DateFormat(locale.longDate);
  formats.LongTimeFormat = TimeFormat(locale.time);
  formats.ShortTimeFormat = formats.LongTimeFormat;
  formats.DateSeparator = FirstOf(locale.dateSeparator, formats.DateSeparator);
  formats.TimeSeparator = FirstOf(locale.timeSeparator, formats.TimeSeparator);
  formats.DecimalSeparator = FirstOf(locale.decimalSeparator, formats.DecimalSeparator);
  formats.TimeAMString = locale.morning;
  formats.TimePMString = locale.afternoon;
  return formats;
}
