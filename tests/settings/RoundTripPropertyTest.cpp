// What is written reads back as promised: a number as the double nearest to its value
// rounded to 15 significant digits, a date-time as its value rounded to the millisecond.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "DateTimes.h"
#include "SettingsFixture.h"
#include "classlib/FloatConversions.h"
#include "settings/ValueFormats.h"

namespace {

constexpr int kSamples = 200'000;

// The C library's own digits of the exact value, cut to 15 significant digits and rounded
// with halves away from zero, read back by the C library.
double NearestToFifteenDigits(double value) {
  if (value == 0) return 0.0;  // written "0", whatever its sign
  char exact[1200];
  std::snprintf(exact, sizeof exact, "%.800e", std::fabs(value));
  // "d.ddd...de±x": fifteen digits as one integer, then the sixteenth decides.
  std::uint64_t digits = static_cast<std::uint64_t>(exact[0] - '0');
  for (int i = 2; i < 16; ++i) digits = digits * 10 + static_cast<std::uint64_t>(exact[i] - '0');
  if (exact[16] >= '5') ++digits;
  const int exponent = std::atoi(std::strchr(exact, 'e') + 1);
  char rounded[64];
  std::snprintf(rounded, sizeof rounded, "%llue%d", static_cast<unsigned long long>(digits),
                exponent - 14);
  return std::copysign(std::strtod(rounded, nullptr), value);
}

// Doubles of every magnitude: random bit patterns that are finite, random 16- and 17-digit
// integers (ties at the sixteenth digit among them), and numbers of a few digits.
double RandomDouble(std::mt19937_64& random) {
  switch (random() % 3) {
    case 0:
      for (;;) {
        const double value = std::bit_cast<double>(random());
        if (std::isfinite(value)) return value;
      }
    case 1:
      return static_cast<double>(random() % 90'000'000'000'000'000 + 1'000'000'000'000'000) /
             (random() % 2 ? 1 : 10);
    default:
      return static_cast<double>(static_cast<std::int64_t>(random() % 2'000'001) - 1'000'000) /
             std::pow(10.0, static_cast<double>(random() % 12));
  }
}

TEST(RoundTripProperty, NumbersReadBackAsTheNearestDoubleToTheirFifteenDigits) {
  std::mt19937_64 random(20240305);
  for (int i = 0; i < kSamples; ++i) {
    const double value = RandomDouble(random);
    const std::string text = FloatToStr(value, ValueFormats);
    const double read = StrToFloat(text, ValueFormats);
    ASSERT_EQ(std::bit_cast<std::uint64_t>(read),
              std::bit_cast<std::uint64_t>(NearestToFifteenDigits(value)))
        << "value " << std::hexfloat << value << " written " << text;
    // The C library reads the written text alike.
    ASSERT_EQ(read, std::strtod(text.c_str(), nullptr)) << text;
  }
}

struct Moment {
  int year, month, day, hour, minute, second, millisecond;
};

Moment RandomMoment(std::mt19937_64& random) {
  const auto pick = [&](int low, int high) {
    return low + static_cast<int>(random() % (high - low + 1));
  };
  Moment moment{pick(1, 9999), pick(1, 12), pick(1, 28), pick(0, 23),
                pick(0, 59),   pick(0, 59), pick(0, 999)};
  // Midnights and times below a second are the cases the date-time form treats apart.
  if (random() % 4 == 0) moment.hour = moment.minute = moment.second = 0;
  if (random() % 8 == 0) moment.millisecond = 0;
  return moment;
}

template <class... Parts>
std::string Printed(const char* format, Parts... parts) {
  char text[32];
  std::snprintf(text, sizeof text, format, parts...);
  return text;
}

TEST(RoundTripProperty, DateTimesReadBackRoundedToTheMillisecond) {
  std::mt19937_64 random(18991230);
  std::uniform_real_distribution<double> underHalfMs(-0.45, 0.45);
  for (int i = 0; i < kSamples; ++i) {
    const Moment m = RandomMoment(random);
    const TDateTime exact = At(m.year, m.month, m.day, m.hour, m.minute, m.second, m.millisecond);
    const TDateTime value = PlusMs(exact, underHalfMs(random));

    const std::string date = Printed("%02d.%02d.%04d", m.day, m.month, m.year);
    const std::string time =
        Printed("%02d:%02d:%02d.%03d", m.hour, m.minute, m.second, m.millisecond);
    const bool timeShown = m.hour != 0 || m.minute != 0 || m.second != 0;
    const std::string dateTime = timeShown ? date + " " + time : date;
    ASSERT_EQ(DateToStr(value, ValueFormats), date) << std::hexfloat << value;
    ASSERT_EQ(TimeToStr(value, ValueFormats), time) << std::hexfloat << value;
    ASSERT_EQ(DateTimeToStr(value, ValueFormats), dateTime) << std::hexfloat << value;

    const TDateTime day = At(m.year, m.month, m.day);
    const TDateTime timeOfDay = At(1899, 12, 30, m.hour, m.minute, m.second, m.millisecond);
    ASSERT_EQ(StrToDate(date, ValueFormats), day) << date;
    ASSERT_EQ(StrToTime(time, ValueFormats), timeOfDay) << time;
    ASSERT_EQ(StrToDateTime(dateTime, ValueFormats), timeShown ? exact : day) << dateTime;
  }
}

class FileRoundTrip : public SettingsFixture {};

// The same promise kept through a settings file, for fewer values.
TEST_F(FileRoundTrip, TypedValuesReadBackThroughTheFile) {
  TSafeIniFile file(path);
  std::mt19937_64 random(42);
  for (int i = 0; i < 200; ++i) {
    const double number = RandomDouble(random);
    file.WriteFloat("S", "Float", number);
    ASSERT_EQ(file.ReadFloat("S", "Float", 0.5), NearestToFifteenDigits(number));

    const Moment m = RandomMoment(random);
    const TDateTime moment = At(m.year, m.month, m.day, m.hour, m.minute, m.second, 0);
    file.WriteDateTime("S", "DateTime", moment);
    ASSERT_EQ(file.ReadDateTime("S", "DateTime", 0.5), moment);
  }
}

}  // namespace
