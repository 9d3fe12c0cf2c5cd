/*
 * Turns day counts into calendar text and back, steered by the format strings and separators of
 * TFormatSettings. Writing splits a value into DateTimeParts, rounded to the millisecond, then
 * expands the format run by run. Reading moves a Scanner over the text; the scan functions return
 * nothing on a mismatch, which the public readers turn into EConvertError. The final range checks
 * sit in the two TryEncode functions, so scanned numbers reach them raw. No state is kept between
 * calls, but dates with a missing or short year depend on the system clock.
 */
#include "DateTimeConversions.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "Exceptions.h"
#include "FloatConversions.h"

namespace {

using std::chrono::days;
using std::chrono::sys_days;
using std::chrono::year_month_day;

constexpr std::int64_t kMsPerDay = 86'400'000;
constexpr std::int64_t kUnixEpochDay = 25'569;  // 1 January 1970
constexpr std::int64_t kFirstDay = -693'593;    // 1 January 0001
constexpr std::int64_t kLastDay = 2'958'465;    // 31 December 9999

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
char ToLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

year_month_day CalendarDate(std::int64_t dayNumber) {
  return year_month_day{sys_days{days{dayNumber - kUnixEpochDay}}};
}

// Floor gives the day number of the clock's value, dropping the time of day.
int CurrentYear() {
  return static_cast<int>(CalendarDate(static_cast<std::int64_t>(std::floor(Now()))).year());
}

// ---- Writing ----

struct DateTimeParts {
  int year, month, day, hour, minute, second, millisecond;
};

DateTimeParts Decode(TDateTime value, const TFormatSettings& formats) {
  const auto outOfRange = [&] {
    return EConvertError("Date and time out of range: " + FloatToStr(value, formats));
  };
  // Checked before rounding too, so that the product below stays far inside 64 bits.
  if (!(value > kFirstDay - 1 && value < kLastDay + 1)) throw outOfRange();
  const auto total = static_cast<std::int64_t>(std::round(value * kMsPerDay));
  // Towards zero: a negative value's date is its whole part, its time the fraction's size.
  const std::int64_t dayNumber = total / kMsPerDay;
  // Rounding can still carry a value over the edge: 2958465.999999999 passes the first check but
  // becomes day 2958466 here.
  if (dayNumber < kFirstDay || dayNumber > kLastDay) throw outOfRange();
  // The remainder has the sign of the total, hence the abs. For -1.25 the total is -108,000,000
  // ms, which gives day -1 and 21,600,000 ms: 29 December 1899, 06:00.
  const auto ms = static_cast<int>(std::abs(total % kMsPerDay));
  const year_month_day date = CalendarDate(dayNumber);
  return {static_cast<int>(date.year()),
          static_cast<int>(static_cast<unsigned>(date.month())),
          static_cast<int>(static_cast<unsigned>(date.day())),
          ms / 3'600'000,
          ms / 60'000 % 60,
          ms / 1000 % 60,
          ms % 1000};
}

// The width is a minimum: longer numbers are kept whole, and the values passed in are not
// negative.
std::string Padded(int value, std::size_t width) {
  std::string digits = std::to_string(value);
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return digits;
}

// The text of a run of one part letter, or nothing for other characters. A run of one letter
// gives its part without leading zeros, a longer run two digits; "yy" gives the year's last
// two digits, any other run of "y" four, a longer run of "z" three.
std::optional<std::string> PartText(char letter, std::size_t run, const DateTimeParts& parts) {
  const std::size_t width = run == 1 ? 1 : 2;
  switch (letter) {
    case 'd':
      return Padded(parts.day, width);
    case 'm':
      return Padded(parts.month, width);
    case 'y':
      return run == 2 ? Padded(parts.year % 100, 2) : Padded(parts.year, 4);
    case 'h':
      return Padded(parts.hour, width);
    case 'n':
      return Padded(parts.minute, width);
    case 's':
      return Padded(parts.second, width);
    case 'z':
      return Padded(parts.millisecond, run == 1 ? 1 : 3);
    default:
      return std::nullopt;
  }
}

// Letter case is ignored, and "m" means the month in time formats too; minutes are "n". With
// "dd.mm.yyyy", 5 March 2024 gives "05.03.2024".
std::string FormatParts(std::string_view format, const DateTimeParts& parts,
                        const TFormatSettings& formats) {
  std::string text;
  for (std::size_t i = 0; i < format.size();) {
    const char letter = ToLower(format[i]);
    std::size_t run = 1;
    while (i + run < format.size() && ToLower(format[i + run]) == letter) ++run;
    if (const auto part = PartText(letter, run, parts)) {
      text += *part;
      i += run;
      continue;
    }
    // Not a part letter: one character is consumed, even from a longer run, and "/" and ":" are
    // placeholders for the configured separators.
    const char c = format[i++];
    text += c == '/' ? formats.DateSeparator : c == ':' ? formats.TimeSeparator : c;
  }
  return text;
}

// ---- Reading ----

// Walks a text token by token; blanks before a token are skipped.
class Scanner {
 public:
  // Keeps a view, not a copy, so the text must outlive the scanner.
  explicit Scanner(std::string_view text) : text_(text) {}

  // The digit count includes leading zeros, which lets FullYear tell "24" from "0024".
  struct Number {
    int value;
    int digits;
  };

  std::optional<Number> ReadNumber() {
    SkipBlanks();
    Number number{0, 0};
    // The limit is tested before each digit, so a value stays at or below 9999 and cannot
    // overflow. "20240305" yields 2024 and leaves "0305" for the next read.
    for (; pos_ < text_.size() && IsDigit(text_[pos_]) && number.value < 1000; ++pos_) {
      number.value = number.value * 10 + (text_[pos_] - '0');
      ++number.digits;
    }
    if (number.digits == 0) return std::nullopt;
    return number;
  }

  // On a mismatch only blanks have been passed, so the caller can try something else at the same
  // place.
  bool Skip(char c) {
    SkipBlanks();
    if (pos_ == text_.size() || text_[pos_] != c) return false;
    ++pos_;
    return true;
  }

  // Letter case does not matter; an empty word never matches.
  bool SkipWord(std::string_view word) {
    SkipBlanks();
    // pos_ never exceeds the size, so the subtraction cannot wrap.
    if (word.empty() || text_.size() - pos_ < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
      if (ToLower(text_[pos_ + i]) != ToLower(word[i])) return false;
    }
    pos_ += word.size();
    return true;
  }

  bool AtEnd() {
    SkipBlanks();
    return pos_ == text_.size();
  }

 private:
  void SkipBlanks() {
    while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

// The order of day, month and year in a date format, by where each part first appears.
enum class DateOrder { kDayMonthYear, kMonthDayYear, kYearMonthDay };

// A missing part is found at npos and so counts as last. "m/d/yyyy" has the month at 0 and the day
// at 2, so the month comes first; a format with none of the letters falls through to day first.
DateOrder OrderOf(std::string_view format) {
  const std::size_t day = format.find_first_of("dD");
  const std::size_t month = format.find_first_of("mM");
  const std::size_t year = format.find_first_of("yY");
  if (year < month && year < day) return DateOrder::kYearMonthDay;
  return month < day ? DateOrder::kMonthDayYear : DateOrder::kDayMonthYear;
}

// A year of one or two digits lies in the current century.
int FullYear(Scanner::Number written) {
  return written.digits > 2 ? written.value : CurrentYear() / 100 * 100 + written.value;
}

// A failed scan leaves the scanner wherever it stopped, so another attempt at the text needs a new
// Scanner.
std::optional<TDateTime> ScanDate(Scanner& scanner, const TFormatSettings& formats) {
  const auto first = scanner.ReadNumber();
  if (!first || !scanner.Skip(formats.DateSeparator)) return std::nullopt;
  const auto second = scanner.ReadNumber();
  if (!second) return std::nullopt;
  const DateOrder order = OrderOf(formats.ShortDateFormat);
  if (!scanner.Skip(formats.DateSeparator)) {
    // No year: the current one, and the month first unless the format puts the day first.
    if (order == DateOrder::kDayMonthYear) {
      return TryEncodeDate(CurrentYear(), second->value, first->value);
    }
    // Year-first formats land here too, since their month precedes the day.
    return TryEncodeDate(CurrentYear(), first->value, second->value);
  }
  const auto third = scanner.ReadNumber();
  if (!third) return std::nullopt;
  // The closing separator is optional, so the result is ignored.
  scanner.Skip(formats.DateSeparator);
  if (order == DateOrder::kDayMonthYear) {
    return TryEncodeDate(FullYear(*third), second->value, first->value);
  }
  if (order == DateOrder::kMonthDayYear) {
    return TryEncodeDate(FullYear(*third), first->value, second->value);
  }
  return TryEncodeDate(FullYear(*first), second->value, third->value);
}

enum class Marker { kNone, kMorning, kAfternoon };

// The configured markers are tried before the English ones, which are accepted under any settings.
Marker ScanMarker(Scanner& scanner, const TFormatSettings& formats) {
  if (scanner.SkipWord(formats.TimeAMString) || scanner.SkipWord("AM")) return Marker::kMorning;
  if (scanner.SkipWord(formats.TimePMString) || scanner.SkipWord("PM")) return Marker::kAfternoon;
  return Marker::kNone;
}

// Leaves the scanner after the time and any marker behind it.
std::optional<TDateTime> ScanTime(Scanner& scanner, const TFormatSettings& formats) {
  Marker marker = ScanMarker(scanner, formats);
  const auto hour = scanner.ReadNumber();
  if (!hour) return std::nullopt;
  // Each separator must be followed by its number.
  Scanner::Number minute{}, second{}, millisecond{};
  // The first absent separator ends the loop and leaves the later parts zero, so milliseconds can
  // follow only seconds: "10:30.5" stops before ".5". Digits after the decimal separator count
  // milliseconds, so "10:30:15.5" ends in 5 ms.
  for (auto [separator, number] :
       {std::pair{formats.TimeSeparator, &minute}, std::pair{formats.TimeSeparator, &second},
        std::pair{formats.DecimalSeparator, &millisecond}}) {
    if (!scanner.Skip(separator)) break;
    const auto read = scanner.ReadNumber();
    if (!read) return std::nullopt;
    *number = *read;
  }
  // Looked for behind the numbers only if none stood in front; a second marker stays unread.
  if (marker == Marker::kNone) marker = ScanMarker(scanner, formats);
  int hours = hour->value;
  if (marker != Marker::kNone) {
    if (hours < 1 || hours > 12) return std::nullopt;
    // The modulo maps 12 to 0 first: 12 AM becomes 0, 12 PM 12 and 1 PM 13.
    hours = hours % 12 + (marker == Marker::kAfternoon ? 12 : 0);
  }
  return TryEncodeTime(hours, minute.value, second.value, millisecond.value);
}

[[noreturn]] void RaiseInvalid(std::string_view text, const char* what) {
  throw EConvertError("'" + std::string(text) + "' is not a valid " + what);
}

}  // namespace

std::optional<TDateTime> TryEncodeDate(int year, int month, int day) {
  // Checked as plain ints, because the chrono month and day types cannot hold arbitrary values and
  // a scanned number may reach 9999.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31) {
    return std::nullopt;
  }
  const year_month_day date{std::chrono::year{year}, std::chrono::month{unsigned(month)},
                            std::chrono::day{unsigned(day)}};
  // Catches days the month does not have, such as 30 February, or 29 February outside leap years.
  if (!date.ok()) return std::nullopt;
  // Chrono counts from 1970, so the offset moves the origin: 1 January 1970 becomes 25569.
  return static_cast<TDateTime>(sys_days{date}.time_since_epoch().count() + kUnixEpochDay);
}

std::optional<TDateTime> TryEncodeTime(int hour, int minute, int second, int millisecond) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
      millisecond < 0 || millisecond > 999) {
    return std::nullopt;
  }
  // At most 86,399,999, so the result stays below one day; 18:00 is 64,800,000 ms, or 0.75.
  const std::int64_t ms = ((hour * 60LL + minute) * 60 + second) * 1000 + millisecond;
  return static_cast<TDateTime>(ms) / kMsPerDay;
}

std::string DateToStr(TDateTime value, const TFormatSettings& formats) {
  return FormatParts(formats.ShortDateFormat, Decode(value, formats), formats);
}

std::string TimeToStr(TDateTime value, const TFormatSettings& formats) {
  return FormatParts(formats.LongTimeFormat, Decode(value, formats), formats);
}

std::string DateTimeToStr(TDateTime value, const TFormatSettings& formats) {
  // Decoded once so that date and time agree after rounding: 1.999999999 becomes midnight of day 2
  // and is written as that date alone.
  const DateTimeParts parts = Decode(value, formats);
  std::string text = FormatParts(formats.ShortDateFormat, parts, formats);
  // Milliseconds alone do not bring the time into the text.
  if (parts.hour != 0 || parts.minute != 0 || parts.second != 0) {
    text += ' ' + FormatParts(formats.LongTimeFormat, parts, formats);
  }
  return text;
}

TDateTime StrToDate(std::string_view text, const TFormatSettings& formats) {
  Scanner scanner(text);
  const auto date = ScanDate(scanner, formats);
  if (!date || !scanner.AtEnd()) RaiseInvalid(text, "date");
  return *date;
}

TDateTime StrToTime(std::string_view text, const TFormatSettings& formats) {
  Scanner scanner(text);
  const auto time = ScanTime(scanner, formats);
  if (!time || !scanner.AtEnd()) RaiseInvalid(text, "time");
  return *time;
}

// If either the date or the time behind it fails, the whole text is read again as a time, which is
// how "14:30" gets through when the date separator is not ":".
TDateTime StrToDateTime(std::string_view text, const TFormatSettings& formats) {
  Scanner scanner(text);
  if (const auto date = ScanDate(scanner, formats)) {
    if (scanner.AtEnd()) return *date;
    if (const auto time = ScanTime(scanner, formats)) {
      // Before day 0 the time is the size of the fraction, so it is subtracted: day -1 at 06:00 is
      // -1.25, which Decode reads back the same way.
      return *date < 0 ? *date - *time : *date + *time;
    }
  }
  Scanner timeAlone(text);
  const auto time = ScanTime(timeAlone, formats);
  if (!time || !timeAlone.AtEnd()) RaiseInvalid(text, "date and time");
  return *time;
}
