// The record of text forms that settings files use for typed values.
#include <gtest/gtest.h>

#include "ValueFormats.h"

namespace {

TEST(ValueFormats, HoldsTheFixedFormsOverTheLocale) {
  EXPECT_EQ(ValueFormats.ShortDateFormat, "dd.mm.yyyy");
  EXPECT_EQ(ValueFormats.LongDateFormat, "dd.mm.yyyy");
  EXPECT_EQ(ValueFormats.ShortTimeFormat, "hh:nn:ss.zzzz");
  EXPECT_EQ(ValueFormats.LongTimeFormat, "hh:nn:ss.zzzz");
  EXPECT_EQ(ValueFormats.DateSeparator, '.');
  EXPECT_EQ(ValueFormats.TimeSeparator, ':');
  EXPECT_EQ(ValueFormats.DecimalSeparator, '.');
  // The AM and PM texts are not fixed forms: they must equal the user's locale, so they are read
  // at run time, since literals would fail under another locale.
  const TFormatSettings locale = os::UserLocaleFormatSettings();
  EXPECT_EQ(ValueFormats.TimeAMString, locale.TimeAMString);
  EXPECT_EQ(ValueFormats.TimePMString, locale.TimePMString);
}

TEST(ValueFormats, SeparatorsTakeTheFirstCharacterOfTextsThatAreNotEmpty) {
  TFormatSettings locale;
  // These three differ from the fixed '.', ':' and '.', so a separator kept from the locale cannot
  // pass for a fixed one.
  locale.DateSeparator = '/';
  locale.TimeSeparator = ';';
  locale.DecimalSeparator = ',';
  locale.TimeAMString = "vorm.";

  // The last three texts are the date, time and decimal separators; an empty one leaves the
  // locale's character in place.
  const TFormatSettings empty = BuildValueFormats(locale, {"d/m/y", "h:n", "", "", ""});
  EXPECT_EQ(empty.ShortDateFormat, "d/m/y");
  EXPECT_EQ(empty.LongTimeFormat, "h:n");
  EXPECT_EQ(empty.DateSeparator, '/');
  EXPECT_EQ(empty.TimeSeparator, ';');
  EXPECT_EQ(empty.DecimalSeparator, ',');
  EXPECT_EQ(empty.TimeAMString, "vorm.");

  // Only the first character counts, so "-x" yields '-' and replaces the locale's '/'.
  const TFormatSettings longer = BuildValueFormats(locale, {"", "", "-x", "_y", "'z"});
  EXPECT_EQ(longer.DateSeparator, '-');
  EXPECT_EQ(longer.TimeSeparator, '_');
  EXPECT_EQ(longer.DecimalSeparator, '\'');
}

}  // namespace
