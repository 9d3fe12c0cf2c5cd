#pragma once
// The text forms in which settings files keep dates, times and numbers: fixed by the unit's
// replaceable texts rather than by the user's regional settings, so that a file written on
// one machine reads back the same on another.

#include "classlib/FormatSettings.h"

// The texts a format record is built from; a separator is the first character of its text.
struct ValueFormatTexts {
  const char* dateFormat;
  const char* timeFormat;
  const char* dateSeparator;
  const char* timeSeparator;
  const char* decimalSeparator;
};

// `locale` with the date and time formats of `texts`, and each separator of `texts` whose
// text is not empty.
TFormatSettings BuildValueFormats(TFormatSettings locale, const ValueFormatTexts& texts);

// Filled by InitValueFormats when the unit starts, before any settings-file object exists;
// only read afterwards.
extern TFormatSettings ValueFormats;

// The user's locale with the unit's texts laid over it.
void InitValueFormats();
