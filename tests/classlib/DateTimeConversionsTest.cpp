// Dates, times and date-times as texts: the forms written from a value rounded to the
// millisecond, and the forms the readers take.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <span>

#include "DateTimes.h"
#include "classlib/Exceptions.h"
#include "settings/ValueFormats.h"

namespace {

// One moment and its three expected texts. A TDateTime counts days from 30.12.1899, with the time
// of day as the fraction.
struct Written {
  const char* what;
  TDateTime value;
  const char* date;
  const char* time;
  const char* dateTime;
};

// The date-time text drops its time when hours, minutes and seconds are all zero, even if
// milliseconds are not: 00:00:00.250 is written by TimeToStr but leaves only the date in
// DateTimeToStr. Below day 0 the fraction still counts forward from midnight: -1.25 is day -1,
// 29.12.1899, plus a quarter of a day, 06:00.
TEST(DateTimeWriters, WriteDateTimeAndBoth) {
  const Written cases[] = {
      {"afternoon", At(2024, 3, 5, 13, 5, 9, 42), "05.03.2024", "13:05:09.042",
       "05.03.2024 13:05:09.042"},
      {"midnight", At(2024, 3, 5), "05.03.2024", "00:00:00.000", "05.03.2024"},
      {"milliseconds alone", At(2024, 3, 5, 0, 0, 0, 250), "05.03.2024", "00:00:00.250",
       "05.03.2024"},
      {"seconds", At(2024, 1, 1, 0, 0, 7, 5), "01.01.2024", "00:00:07.005",
       "01.01.2024 00:00:07.005"},
      {"day 0", 0.0, "30.12.1899", "00:00:00.000", "30.12.1899"},
      {"day 0, noon", 0.5, "30.12.1899", "12:00:00.000", "30.12.1899 12:00:00.000"},
      {"a negative day", -1.25, "29.12.1899", "06:00:00.000", "29.12.1899 06:00:00.000"},
      {"first day", At(1, 1, 1), "01.01.0001", "00:00:00.000", "01.01.0001"},
      {"last moment", At(9999, 12, 31, 23, 59, 59, 999), "31.12.9999", "23:59:59.999",
       "31.12.9999 23:59:59.999"},
      {"leap day", At(2024, 2, 29, 23, 0), "29.02.2024", "23:00:00.000", "29.02.2024 23:00:00.000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DateToStr(c.value, ValueFormats), c.date) << c.what;
    EXPECT_EQ(TimeToStr(c.value, ValueFormats), c.time) << c.what;
    EXPECT_EQ(DateTimeToStr(c.value, ValueFormats), c.dateTime) << c.what;
  }
}

// Rounding has to come before the split into day and time, or the three texts could disagree about
// the day. 0.4 ms before midnight rounds to midnight and takes the new date, while 0.6 ms before
// it rounds to 23:59:59.999 of the old one. 0.6 ms past 23:59:59.999 carries into the next day
// instead of giving 24:00.
TEST(DateTimeWriters, RoundToTheMillisecondFirst) {
  const TDateTime afternoon = At(2024, 3, 5, 13, 5, 9, 42);
  const TDateTime midnight = At(2024, 3, 5);
  const Written cases[] = {
      {"0.4 ms after", PlusMs(afternoon, 0.4), "05.03.2024", "13:05:09.042",
       "05.03.2024 13:05:09.042"},
      {"0.6 ms after", PlusMs(afternoon, 0.6), "05.03.2024", "13:05:09.043",
       "05.03.2024 13:05:09.043"},
      {"less than half a ms before midnight", PlusMs(midnight, -0.4), "05.03.2024", "00:00:00.000",
       "05.03.2024"},
      {"more than half a ms before midnight", PlusMs(midnight, -0.6), "04.03.2024", "23:59:59.999",
       "04.03.2024 23:59:59.999"},
      {"a negative day before its midnight", PlusMs(-1.0, 0.4), "29.12.1899", "00:00:00.000",
       "29.12.1899"},
      {"the day's last millisecond, rounded up", PlusMs(At(2024, 3, 5, 23, 59, 59, 999), 0.6),
       "06.03.2024", "00:00:00.000", "06.03.2024"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DateToStr(c.value, ValueFormats), c.date) << c.what;
    EXPECT_EQ(TimeToStr(c.value, ValueFormats), c.time) << c.what;
    EXPECT_EQ(DateTimeToStr(c.value, ValueFormats), c.dateTime) << c.what;
  }
}

// The first value lies within the last day of 9999 but rounds up into the year 10000, so the range
// has to hold for the rounded value. TimeToStr refuses the same values as the others, although it
// writes no date.
TEST(DateTimeWriters, RefuseValuesOutsideTheCalendar) {
  for (const TDateTime value :
       {PlusMs(At(9999, 12, 31, 23, 59, 59, 999), 0.6), At(1, 1, 1) - 1, 1e20, -1e300,
        std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_THROW(DateToStr(value, ValueFormats), EConvertError) << value;
    EXPECT_THROW(TimeToStr(value, ValueFormats), EConvertError) << value;
    EXPECT_THROW(DateTimeToStr(value, ValueFormats), EConvertError) << value;
  }
}

// The slash and the colon in a format stand for the record's separators, so "yyyy/m/d" comes out
// with hyphens and "h:n:s" with underscores. A single letter writes no leading zeros, whereas "zz"
// gives the milliseconds three digits: 42 and 042.
TEST(DateTimeWriters, FollowTheRecordsFormats) {
  TFormatSettings formats = ValueFormats;
  formats.ShortDateFormat = "yyyy/m/d";
  formats.DateSeparator = '-';
  formats.LongTimeFormat = "h:n:s.z zz";
  formats.TimeSeparator = '_';
  const TDateTime value = At(2024, 3, 5, 7, 5, 9, 42);
  EXPECT_EQ(DateToStr(value, formats), "2024-3-5");
  EXPECT_EQ(TimeToStr(value, formats), "7_5_9.42 042");
  // The dots are plain text here and stay, though the date separator is still a hyphen. Upper-case
  // letters work like lower-case ones, and YY keeps the last two digits of the year.
  formats.ShortDateFormat = "DD.MM.YY";
  EXPECT_EQ(DateToStr(value, formats), "05.03.24");
}

// A text and the value it must give. The comparison is exact, so a reader has to arrive at the
// very same double as At.
struct Read {
  const char* text;
  TDateTime value;
};

// The reader is a template parameter, so the same loop serves StrToDate, StrToTime and
// StrToDateTime. The text is printed on a mismatch to identify the case.
template <class Reader>
void ExpectReads(Reader read, std::span<const Read> cases) {
  for (const auto& c : cases) EXPECT_EQ(read(c.text, ValueFormats), c.value) << c.text;
}

// Each text must raise EConvertError; returning a value or throwing another type fails the check,
// and the remaining texts are still tried.
template <class Reader>
void ExpectRejects(Reader read, std::initializer_list<const char*> texts) {
  for (const char* text : texts) EXPECT_THROW(read(text, ValueFormats), EConvertError) << text;
}

TEST(StrToDate, ReadsDayMonthAndYear) {
  // Integer division drops the last two digits, for example 2024 / 100 * 100 = 2000. The century
  // is taken as it is, with no sliding window: 99 becomes the century plus 99 even when that lies
  // in the future.
  const int century = CurrentYear() / 100 * 100;
  // Spaces may surround each number and separator, and one separator may follow the year. Leading
  // zeros do not change a number's value but do count as digits: 024 is the year 24, whereas 24
  // gets the current century.
  const Read cases[] = {
      {"05.03.2024", At(2024, 3, 5)},
      {"5.3.2024", At(2024, 3, 5)},
      {"05.03.2024.", At(2024, 3, 5)},
      {" 05 . 03 . 2024 ", At(2024, 3, 5)},
      {"05 .03. 2024 . ", At(2024, 3, 5)},
      {"05.03.02024", At(2024, 3, 5)},
      {"29.02.2024", At(2024, 2, 29)},
      {"01.01.0001", At(1, 1, 1)},
      {"31.12.9999", At(9999, 12, 31)},
      {"30.12.1899", 0.0},
      // A year of three or more digits is taken as written.
      {"05.03.024", At(24, 3, 5)},
      {"05.03.0099", At(99, 3, 5)},
      // One or two digits: the current century.
      {"05.03.24", At(century + 24, 3, 5)},
      {"05.03.99", At(century + 99, 3, 5)},
      {"05.03.0", At(century, 3, 5)},
      {"05.03.00", At(century, 3, 5)},
      // No year: the current one.
      {"05.03", At(CurrentYear(), 3, 5)},
      {"5.3 ", At(CurrentYear(), 3, 5)},
  };
  ExpectReads(StrToDate, cases);
}

TEST(StrToDate, RejectsOtherTexts) {
  // A closing separator is accepted only after a year, so "05.03." fails although both "05.03" and
  // "05.03.2024." are read.
  ExpectRejects(StrToDate, {"", " ", "05", "05.", "05.03.", "05.03. ", "05..03.2024"});
  // Other separators or signs.
  ExpectRejects(StrToDate, {"2024-03-05", "05/03/2024", "05,03,2024", "+5.3.2024", "-5.3.2024",
                            "\t05.03.2024"});
  // Not in the calendar.
  ExpectRejects(StrToDate, {"31.02.2024", "29.02.2023", "00.03.2024", "05.00.2024", "05.13.2024",
                            "32.01.2024", "05.03.0000", "05.03.10000"});
  // More text than a date.
  ExpectRejects(StrToDate, {"05.03.20245", "05.03.2024..", "05.03.2024x", "5.3.2024.1",
                            "05.03.2024 AM", "05.03.2024 13:05:09.042"});
}

// The format decides only which number is the day, month or year, not how many digits each must
// have. Under "mm/dd/yy" the text 31/12/2024 asks for month 31 and fails.
TEST(StrToDate, TakesTheOrderOfTheShortDateFormat) {
  const int year = CurrentYear();
  TFormatSettings formats = ValueFormats;
  formats.DateSeparator = '/';
  formats.ShortDateFormat = "mm/dd/yy";
  EXPECT_EQ(StrToDate("03/05/2024", formats), At(2024, 3, 5));
  EXPECT_EQ(StrToDate("3/5/24", formats), At(year / 100 * 100 + 24, 3, 5));
  EXPECT_EQ(StrToDate("3/5", formats), At(year, 3, 5));
  EXPECT_THROW(StrToDate("31/12/2024", formats), EConvertError);
  formats.ShortDateFormat = "yyyy/MM/dd";
  EXPECT_EQ(StrToDate("2024/3/5/", formats), At(2024, 3, 5));
  EXPECT_EQ(StrToDate("24/3/5", formats), At(year / 100 * 100 + 24, 3, 5));
  // With two numbers the year is the part left out, even where the format puts it first, so 3 is
  // the month and 5 the day.
  EXPECT_EQ(StrToDate("3/5", formats), At(year, 3, 5));
  EXPECT_EQ(StrToDateTime("2024/3/5 13:05", formats), At(2024, 3, 5, 13, 5));
}

TEST(StrToTime, ReadsHoursToMilliseconds) {
  // Parts left off at the end are zero. The digits after the dot are a count of milliseconds, not
  // a decimal fraction: ".5" is 5 ms and ".0420" is 420 ms. A marker may stand before or after the
  // time in either case; 12 AM is hour 0 and 12 PM stays 12.
  const Read cases[] = {
      {"13:05:09.042", At(1899, 12, 30, 13, 5, 9, 42)},
      {"13:05", At(1899, 12, 30, 13, 5)},
      {"13", At(1899, 12, 30, 13)},
      {"0", 0.0},
      {"00:00:07.005", At(1899, 12, 30, 0, 0, 7, 5)},
      {"13:05:09.5", At(1899, 12, 30, 13, 5, 9, 5)},
      {"13:05:09.0420", At(1899, 12, 30, 13, 5, 9, 420)},
      {"1:5:9", At(1899, 12, 30, 1, 5, 9)},
      {" 13 : 05 : 09 . 042 ", At(1899, 12, 30, 13, 5, 9, 42)},
      {"23:59:59.999", At(1899, 12, 30, 23, 59, 59, 999)},
      {"1:05 PM", At(1899, 12, 30, 13, 5)},
      {"1:05pm", At(1899, 12, 30, 13, 5)},
      {"PM 1:05", At(1899, 12, 30, 13, 5)},
      {"pm1:05", At(1899, 12, 30, 13, 5)},
      {"1:05 AM", At(1899, 12, 30, 1, 5)},
      {"12:00 AM", 0.0},
      {"aM 12:30", At(1899, 12, 30, 0, 30)},
      {"12:30 PM", At(1899, 12, 30, 12, 30)},
      {"11:59:59.999 PM", At(1899, 12, 30, 23, 59, 59, 999)},
  };
  ExpectReads(StrToTime, cases);
}

TEST(StrToTime, RejectsOtherTexts) {
  ExpectRejects(StrToTime,
                {"", " ", "PM", "13:", "13:05:", "13:05:09.", "13.05", "-1:00", "\t13:05"});
  // Out of range, also for the markers.
  ExpectRejects(StrToTime, {"24:00", "13:60", "13:05:60", "13:05:09.1000", "0:05 PM", "13:05 PM"});
  // More text than a time.
  ExpectRejects(StrToTime, {"AM 1:05 PM", "1:05 XM", "13:05:09.042.1", "13:05x", "1 2",
                            "05.03.2024 13:05:09.042"});
}

// The record's own markers are matched without regard to case, and plain AM and PM keep working
// beside them.
TEST(StrToTime, TakesTheLocalesMarkers) {
  TFormatSettings formats = ValueFormats;
  formats.TimeAMString = "vorm.";
  formats.TimePMString = "nachm.";
  EXPECT_EQ(StrToTime("1:05 NACHM.", formats), At(1899, 12, 30, 13, 5));
  EXPECT_EQ(StrToTime("vorm. 12:05", formats), At(1899, 12, 30, 0, 5));
  EXPECT_EQ(StrToTime("1:05 PM", formats), At(1899, 12, 30, 13, 5));
  formats.TimeAMString = formats.TimePMString = "";
  EXPECT_EQ(StrToTime("1:05 AM", formats), At(1899, 12, 30, 1, 5));
  // Once the record no longer holds this marker, it is unknown text like any other.
  EXPECT_THROW(StrToTime("1:05 nachm.", formats), EConvertError);
}

TEST(StrToDateTime, ReadsADateAndATime) {
  // After a date, the time may end early and the rest is ignored, as "13:05 and more" shows. For a
  // day before day 0 the time is subtracted: 29.12.1899 06:00 is -1 - 0.25 = -1.25.
  const Read cases[] = {
      {"05.03.2024 13:05:09.042", At(2024, 3, 5, 13, 5, 9, 42)},
      {"05.03.2024", At(2024, 3, 5)},
      {" 5.3.2024  1:05 PM ", At(2024, 3, 5, 13, 5)},
      {"05.03.2024. 13:05", At(2024, 3, 5, 13, 5)},
      {"05.03 13:05", At(CurrentYear(), 3, 5, 13, 5)},
      {"29.12.1899 06:00:00.000", -1.25},
      // Whatever follows a well-formed time is not examined.
      {"05.03.2024 13:05 and more", At(2024, 3, 5, 13, 5)},
      {"05.03.2024 13:05:09.04x", At(2024, 3, 5, 13, 5, 9, 4)},
      // A number's run of digits ends once its value has reached 1000.
      {"05.03.20241:05", At(2024, 3, 5, 1, 5)},
      // No date: a time on day 0.
      {"13:05:09.042", At(1899, 12, 30, 13, 5, 9, 42)},
      {"1:05 PM", At(1899, 12, 30, 13, 5)},
      {"13", At(1899, 12, 30, 13)},
  };
  ExpectReads(StrToDateTime, cases);
}

// A text without a date must be a time from end to end, so "13:05 x" fails although the same tail
// is ignored behind a date. In "05.03 2024" the date ends before the space, and 2024 is then no
// valid hour.
TEST(StrToDateTime, RejectsTextsThatAreNeitherDateTimeNorTime) {
  ExpectRejects(StrToDateTime, {"", "05.03.", "05.03.2024 25:00", "05.03.2024 13:",
                                "31.02.2024 13:00", "31.02.2024", "2024-03-05 13:05", "05.03.2024x",
                                "13:05 x", "24:00", "05.03 2024"});
}

TEST(DateTimeReaders, NameTheRejectedText) {
  // The generic parameter lets one lambda call all three readers. If nothing is thrown it returns
  // "accepted", so the comparison fails with a readable text.
  const auto message = [](auto read, const char* text) {
    try {
      read(text, ValueFormats);
    } catch (const EConvertError& error) {
      return error.Message();
    }
    return std::string("accepted");
  };
  EXPECT_EQ(message(StrToDate, "31.02.2024"), "'31.02.2024' is not a valid date");
  EXPECT_EQ(message(StrToTime, "24:00"), "'24:00' is not a valid time");
  EXPECT_EQ(message(StrToDateTime, "x"), "'x' is not a valid date and time");
}

TEST(DateTimeEncoding, RefusesInvalidParts) {
  EXPECT_EQ(TryEncodeDate(1899, 12, 30), 0.0);
  // 1 January 2024 is day 45292, and 31 + 29 + 4 days more make 45356, which also counts that
  // year's leap day.
  EXPECT_EQ(TryEncodeDate(2024, 3, 5), 45356.0);
  // Naming std::tuple in the first entry fixes the element type, and the plain braces after it
  // convert to that. Day 256 + 5 would turn into a valid 5 if it were cut down to a byte, so the
  // range must be checked on the full number.
  for (const auto& [year, month, day] : {std::tuple{0, 1, 1},
                                         {10000, 1, 1},
                                         {2024, 0, 1},
                                         {2024, 13, 1},
                                         {2024, 1, 0},
                                         {2024, 4, 31},
                                         {2023, 2, 29},
                                         {2024, 1, 256 + 5},
                                         {2024, -1, 5}}) {
    EXPECT_FALSE(TryEncodeDate(year, month, day)) << year << "-" << month << "-" << day;
  }
  EXPECT_EQ(TryEncodeTime(12, 0, 0, 0), 0.5);
  // Each call puts a single part just outside its range, so no other part can be the reason for
  // the refusal.
  EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0));
  EXPECT_FALSE(TryEncodeTime(0, 60, 0, 0));
  EXPECT_FALSE(TryEncodeTime(0, 0, 60, 0));
  EXPECT_FALSE(TryEncodeTime(0, 0, 0, 1000));
  EXPECT_FALSE(TryEncodeTime(-1, 0, 0, 0));
}

}  // namespace
