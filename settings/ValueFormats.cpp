#include "ValueFormats.h"

#include "Messages.h"

namespace {

void SetFromFirstCharacter(char& separator, const char* text) {
  if (text[0] != '\0') separator = text[0];
}

}  // namespace

TFormatSettings BuildValueFormats(TFormatSettings locale, const ValueFormatTexts& texts) {
  locale.ShortDateFormat = locale.LongDateFormat = texts.dateFormat;
  locale.ShortTimeFormat = locale.LongTimeFormat = texts.timeFormat;
  SetFromFirstCharacter(locale.DateSeparator, texts.dateSeparator);
  SetFromFirstCharacter(locale.TimeSeparator, texts.timeSeparator);
  SetFromFirstCharacter(locale.DecimalSeparator, texts.decimalSeparator);
  return locale;
}

TFormatSettings ValueFormats;

void InitValueFormats() {
  ValueFormats = BuildValueFormats(
      UserLocaleFormatSettings(),
      {messages::kValueDateFormat, messages::kValueTimeFormat, messages::kValueDateSeparator,
       messages::kValueTimeSeparator, messages::kValueDecimalSeparator});
}

namespace {

// The unit's start-up: runs before main and before any settings-file object can exist.
// It follows the definition of ValueFormats in this file, so that record is built first.
[[maybe_unused]] const bool valueFormatsReady = (InitValueFormats(), true);

}  // namespace
