// Numbers as texts: the general form written with 15 significant digits, and the one form
// the reader takes.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

#include "classlib/FloatConversions.h"
#include "settings/ValueFormats.h"

namespace {

struct Written {
  double value;
  const char* text;
};

TEST(FloatToStr, WritesTheGeneralFormWithFifteenDigits) {
  // The exponent form takes over where the plain one would need a sixteenth integer digit or fall
  // below 0.0001: 999999999999999 stays plain while 1e15 gives 1E15, and 0.0001 stays plain while
  // 0.00001 gives 1E-5. Trailing zeros are dropped, so -DBL_MIN rounds to 2.22507385850720 and
  // loses the last 0. Negative zero loses its sign.
  const Written cases[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {0.1, "0.1"},
      {1.0 / 3, "0.333333333333333"},
      {2.0 / 3, "0.666666666666667"},
      {-1234.5, "-1234.5"},
      {12345.678, "12345.678"},
      {0.0001, "0.0001"},
      {0.00012345, "0.00012345"},
      {0.00001, "1E-5"},
      {-0.000012345, "-1.2345E-5"},
      {1e14, "100000000000000"},
      {999999999999999.0, "999999999999999"},
      {1e15, "1E15"},
      {123456789012345678.0, "1.23456789012346E17"},
      {1e100, "1E100"},
      {DBL_MAX, "1.79769313486232E308"},
      {-DBL_MIN, "-2.2250738585072E-308"},
      {std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FloatToStr(c.value, ValueFormats), c.text) << c.text;
  }
}

TEST(FloatToStr, RoundsHalvesAwayFromZeroOnTheExactValue) {
  // 1000000000000005 is 100000000000000 followed by a 5, so rounding away from zero gives
  // ...01E15, where rounding halves to even would give 1E15. In the same way ...025 gives 3 as its
  // last digit and not the even 2. Rounding the shortest text instead of the exact value would
  // turn 5.405877388267605 into 5.40587738826761.
  const Written cases[] = {
      // Exact halves in the sixteenth digit.
      {1000000000000005.0, "1.00000000000001E15"},
      {1000000000000025.0, "1.00000000000003E15"},
      {-1000000000000025.0, "-1.00000000000003E15"},
      // Rounds up to a new leading digit.
      {999999999999999.5, "1E15"},
      // Shortest texts that end in 5, while the exact value lies below the half.
      {5.405877388267605, "5.4058773882676"},
      {0.0009897558410611575, "0.000989755841061157"},
      // The exact value lies just above the half.
      {34579806.67059955, "34579806.6705996"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FloatToStr(c.value, ValueFormats), c.text) << c.text;
  }
}

TEST(FloatToStr, WritesValuesNoReaderTakes) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(FloatToStr(inf, ValueFormats), "INF");
  EXPECT_EQ(FloatToStr(-inf, ValueFormats), "-INF");
  EXPECT_EQ(FloatToStr(nan, ValueFormats), "NAN");
  // The sign of a NaN is written as well; copysign sets it without any arithmetic on the NaN.
  EXPECT_EQ(FloatToStr(std::copysign(nan, -1.0), ValueFormats), "-NAN");
  // These texts do not survive a round trip: the reader refuses infinity as a conversion error,
  // not as an overflow.
  for (const char* text : {"INF", "-INF", "NAN", "-NAN"}) {
    EXPECT_THROW(StrToFloat(text, ValueFormats), EConvertError) << text;
  }
}

TEST(FloatToStr, UsesTheRecordsDecimalSeparator) {
  TFormatSettings comma = ValueFormats;
  comma.DecimalSeparator = ',';
  EXPECT_EQ(FloatToStr(-1234.5, comma), "-1234,5");
  EXPECT_EQ(FloatToStr(1.5e-7, comma), "1,5E-7");
  EXPECT_EQ(StrToFloat("1,5", comma), 1.5);
  // The point is no fallback: once the record says comma, a text with a point is an error.
  EXPECT_THROW(StrToFloat("1.5", comma), EConvertError);
}

struct Read {
  const char* text;
  double value;
};

TEST(StrToFloat, ReadsTheGeneralForm) {
  // Blanks around the number are allowed, and digits may be absent on one side of the separator.
  // The range is judged on the rounded result: 1.7976931348623158e308 lies slightly above DBL_MAX
  // but nearest to it, and so reads as DBL_MAX. A zero mantissa gives zero however large the
  // exponent is.
  const Read cases[] = {
      {"0", 0.0},
      {"1.5", 1.5},
      {" -2.5e3 ", -2500.0},
      {"+1", 1.0},
      {".5", 0.5},
      {"5.", 5.0},
      {"-.5E-1", -0.05},
      {"1E5", 1e5},
      {"1e+5", 1e5},
      {"1e-5", 1e-5},
      {"00012.50", 12.5},
      {"0.1", 0.1},
      {"123456789012345678901234567890", 1.2345678901234568e29},
      {"0.000000000000000000000000000000000001e36", 1.0},
      {"1.7976931348623158e308", DBL_MAX},
      {"4.9e-324", std::numeric_limits<double>::denorm_min()},
      // Below the smallest subnormal: zero.
      {"1E-400", 0.0},
      {"-2e-324", -0.0},
      {"1e-99999999999999999999999", 0.0},
      {"0e99999999999999999999999", 0.0},
  };
  for (const auto& c : cases) {
    const double value = StrToFloat(c.text, ValueFormats);
    EXPECT_EQ(value, c.value) << c.text;
    // EXPECT_EQ holds 0.0 and -0.0 equal, so the sign bit needs its own check; it shows that
    // -2e-324 underflows to negative zero.
    EXPECT_EQ(std::signbit(value), std::signbit(c.value)) << c.text;
  }
}

TEST(StrToFloat, RejectsEveryOtherText) {
  // The last is an Arabic-Indic digit one, in UTF-8.
  for (const char* text :
       {"",    " ",   "1,5",  "1 000", "1.2.3", "e5",    ".",     "-",       "+",
        "+-1", "- 1", "1e",   "1e+",   "1e 5",  "1e5.5", "1.5x",  "x1.5",    "\t1",
        "1\t", "1\n", "0x10", "INF",   "inf",   "NaN",   "1_000", "1,000.5", "\xD9\xA1"}) {
    // Blanks are trimmed at the ends but tabs and line breaks are not, and a sign, a separator or
    // an exponent mark needs digits with it.
    EXPECT_THROW(StrToFloat(text, ValueFormats), EConvertError) << text;
  }
}

TEST(StrToFloat, NumbersBeyondTheRangeOfADoubleOverflow) {
  for (const char* text : {"1E400", "-1E400", "1.7976931348623159e308", "1000e306",
                           "1e99999999999999999999999", "0.0001e99999"}) {
    // The two classes are caught apart so that a text which is well formed but too large cannot
    // pass as malformed.
    try {
      StrToFloat(text, ValueFormats);
      ADD_FAILURE() << text << " read";
    } catch (const EConvertError&) {
      ADD_FAILURE() << text << " gave a conversion error";
    } catch (const EOverflow& error) {
      EXPECT_EQ(error.Message(), "Floating point overflow");
    }
  }
  // Mantissa and exponent count together: 0.001e311 is 1e308 and fits, though 311 alone is beyond
  // the range, while 1000e306 above is 1e309 and does not.
  EXPECT_EQ(StrToFloat("0.001e311", ValueFormats), 1e308);
}

}  // namespace
