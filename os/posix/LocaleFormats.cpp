#include "FormatSettings.h"

namespace os {

TFormatSettings UserLocaleFormatSettings() {
  TFormatSettings formats;
  formats.ShortDateFormat = "mm/dd/yy";
  formats.LongDateFormat = "mm/dd/yy";
  formats.ShortTimeFormat = "hh:nn:ss";
  formats.LongTimeFormat = "hh:nn:ss";
  formats.DateSeparator = '/';
  formats.TimeSeparator = ':';
  formats.DecimalSeparator = '.';
  formats.TimeAMString = "AM";
  formats.TimePMString = "PM";
  return formats;
}

}  // namespace os
