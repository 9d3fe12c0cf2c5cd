#include <windows.h>

#include "FormatSettings.h"

namespace os {

namespace {

std::string UserLocaleText(LCTYPE item) {
  char text[256];
  const int length = GetLocaleInfoA(LOCALE_USER_DEFAULT, item, text, sizeof text);
  return length > 0 ? std::string(text, static_cast<std::size_t>(length - 1)) : std::string();
}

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
  TFormatSettings formats;
  formats.ShortDateFormat = DateFormat(UserLocaleText(LOCALE_SSHORTDATE));
  formats.LongDateFormat = DateFormat(UserLocaleText(LOCALE_SLONGDATE));
  formats.LongTimeFormat = TimeFormat(UserLocaleText(LOCALE_STIMEFORMAT));
  formats.ShortTimeFormat = formats.LongTimeFormat;
  formats.DateSeparator = FirstOf(UserLocaleText(LOCALE_SDATE), formats.DateSeparator);
  formats.TimeSeparator = FirstOf(UserLocaleText(LOCALE_STIME), formats.TimeSeparator);
  formats.DecimalSeparator = FirstOf(UserLocaleText(LOCALE_SDECIMAL), formats.DecimalSeparator);
  formats.TimeAMString = UserLocaleText(LOCALE_S1159);
  formats.TimePMString = UserLocaleText(LOCALE_S2359);
  return formats;
}

}  // namespace os
