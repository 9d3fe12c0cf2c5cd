// The record of text forms that settings files use for typed values.
#include <gtest/gtest.h>

#include "settings/ValueFormats.h"

namespace {

// The date, time and decimal separators, in this order.
std::string Separators(const TFormatSettings& formats) {
  // The braces make a string of these three characters, so one comparison covers them all.
  return {formats.DateSeparator, formats.TimeSeparator, formats.DecimalSeparator};
}

TEST(ValueFormats, HoldsTheFixedFormsOverTheLocale) {
  EXPECT_EQ(ValueFormats.ShortDateFormat, "dd.mm.yyyy");
  EXPECT_EQ(ValueFormats.LongDateFormat, "dd.mm.yyyy");
  EXPECT_EQ(ValueFormats.ShortTimeFormat, "hh:nn:ss.zzzz");
  EXPECT_EQ(ValueFormats.LongTimeFormat, "hh:nn:ss.zzzz");
  EXPECT_EQ(Separators(ValueFormats), ".:.");
  // The fixed forms do not cover the AM and PM texts, which have to stay those of the user's
  // locale.
  const TFormatSettings locale = UserLocaleFormatSettings();
  EXPECT_EQ(ValueFormats.TimeAMString, locale.TimeAMString);
  EXPECT_EQ(ValueFormats.TimePMString, locale.TimePMString);
}

TEST(ValueFormats, SeparatorsTakeTheFirstCharacterOfTextsThatAreNotEmpty) {
  TFormatSettings locale;
  // These differ from the fixed separators, so a value taken from the wrong source shows.
  locale.DateSeparator = '/';
  locale.TimeSeparator = ';';
  locale.DecimalSeparator = ',';
  locale.TimeAMString = "vorm.";

  // The texts are the date form, the time form, then the date, time and decimal separators. An
  // empty separator text leaves the locale's character in place.
  const TFormatSettings empty = BuildValueFormats(locale, {"d/m/y", "h:n", "", "", ""});
  EXPECT_EQ(empty.ShortDateFormat, "d/m/y");
  EXPECT_EQ(empty.LongTimeFormat, "h:n");
  EXPECT_EQ(Separators(empty), "/;,");
  EXPECT_EQ(empty.TimeAMString, "vorm.");

  // Only the first character counts: "-x" gives '-', and the rest is dropped.
  const TFormatSettings longer = BuildValueFormats(locale, {"", "", "-x", "_y", "'z"});
  EXPECT_EQ(Separators(longer), "-_'");
}

}  // namespace
