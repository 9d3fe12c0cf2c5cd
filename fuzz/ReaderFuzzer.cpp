// One reader of typed values, chosen by FUZZ_READER, fed any bytes. It must either reject
// the text (EConvertError; a number beyond a double: EOverflow) or give a value in its range
// that its writer writes in a form it reads back unchanged. Any other error, a crash or a
// sanitizer report is a finding.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "classlib/DateTimeConversions.h"
#include "classlib/FloatConversions.h"
#include "settings/ValueFormats.h"

namespace {

void Expect(bool holds, const char* promise, std::string_view text) {
  if (holds) return;
  std::fprintf(stderr, "broken: %s, for the text \"%.*s\"\n", promise,
               static_cast<int>(text.size()), text.data());
  std::abort();
}

constexpr double kFirstDay = -693'593;  // 1 January 0001
constexpr double kLastDay = 2'958'465;  // 31 December 9999

// The reader's value, or nothing when it rejects the text.
std::optional<double> Accepted(double (*read)(std::string_view, const TFormatSettings&),
                               std::string_view text) {
  try {
    return read(text, ValueFormats);
  } catch (const EConvertError&) {
    return std::nullopt;
  }
}

[[maybe_unused]] void CheckDate(std::string_view text) {
  const auto accepted = Accepted(StrToDate, text);
  if (!accepted) return;
  const TDateTime value = *accepted;
  Expect(value == std::floor(value) && value >= kFirstDay && value <= kLastDay,
         "a date is a whole day of the calendar", text);
  Expect(StrToDate(DateToStr(value, ValueFormats), ValueFormats) == value,
         "a written date reads back", text);
}

[[maybe_unused]] void CheckTime(std::string_view text) {
  const auto accepted = Accepted(StrToTime, text);
  if (!accepted) return;
  const TDateTime value = *accepted;
  Expect(value >= 0 && value < 1, "a time lies within one day", text);
  Expect(StrToTime(TimeToStr(value, ValueFormats), ValueFormats) == value,
         "a written time reads back", text);
}

[[maybe_unused]] void CheckDateTime(std::string_view text) {
  const auto accepted = Accepted(StrToDateTime, text);
  if (!accepted) return;
  const TDateTime value = *accepted;
  Expect(value > kFirstDay - 1 && value < kLastDay + 1, "a date-time lies in the calendar", text);
  const std::string written = DateTimeToStr(value, ValueFormats);
  Expect(DateTimeToStr(StrToDateTime(written, ValueFormats), ValueFormats) == written,
         "a written date-time reads back", text);
}

[[maybe_unused]] void CheckFloat(std::string_view text) {
  // Every text the reader takes is one the C library reads alike (in the C locale).
  const std::string terminated(text);
  errno = 0;
  const double library = std::strtod(terminated.c_str(), nullptr);
  const bool libraryOverflowed = errno == ERANGE && std::isinf(library);
  double value;
  try {
    value = StrToFloat(text, ValueFormats);
  } catch (const EConvertError&) {
    return;
  } catch (const EOverflow&) {
    Expect(libraryOverflowed, "only a number beyond a double overflows", text);
    return;
  }
  Expect(value == library && std::signbit(value) == std::signbit(library),
         "a number reads as the nearest double", text);
  const std::string written = FloatToStr(value, ValueFormats);
  Expect(FloatToStr(StrToFloat(written, ValueFormats), ValueFormats) == written,
         "a written number reads back", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FUZZ_READER(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
