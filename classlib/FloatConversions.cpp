#include "FloatConversions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace {

constexpr int kSignificantDigits = 15;
// The exact decimal expansion of any double has at most 767 significant digits; asking for
// that many keeps to_chars from rounding, so halves are decided on the exact value.
constexpr int kExactDigits = 767;
// Decimal exponents of the leading digit from -3 to 15 are written without an exponent.
constexpr int kLowestFixedExponent = -3;
constexpr int kHighestFixedExponent = 15;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// A positive magnitude as 0.d1d2...dk x 10^exponent, with d1 not zero and dk not zero.
struct DecimalDigits {
  std::string digits;
  int exponent;
};

DecimalDigits RoundToSignificantDigits(double magnitude) {
  char buffer[kExactDigits + 16];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude,
                                    std::chars_format::scientific, kExactDigits - 1);
  // "d.ddd...de+XX": the first digit, the point, the others, the exponent of d.
  const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
  const std::size_t e = text.find('e');
  int exponent = 0;
  std::from_chars(text.data() + e + 2, text.data() + text.size(), exponent);
  if (text[e + 1] == '-') exponent = -exponent;

  DecimalDigits rounded{
      std::string(1, text[0]) + std::string(text.substr(2, kSignificantDigits - 1)), exponent + 1};
  // The next digit decides alone: the expansion is exact, so 5 and more is at least half.
  if (text[kSignificantDigits + 1] >= '5') {
    auto digit = rounded.digits.rbegin();
    for (; digit != rounded.digits.rend() && *digit == '9'; ++digit) *digit = '0';
    if (digit == rounded.digits.rend()) {
      rounded.digits.insert(rounded.digits.begin(), '1');
      ++rounded.exponent;
    } else {
      ++*digit;
    }
  }
  rounded.digits.erase(rounded.digits.find_last_not_of('0') + 1);
  return rounded;
}

std::string FixedForm(const DecimalDigits& number, char decimalSeparator) {
  const auto& [digits, exponent] = number;
  if (exponent <= 0) {
    return "0" + std::string(1, decimalSeparator) + std::string(-exponent, '0') + digits;
  }
  const auto wholeDigits = static_cast<std::size_t>(exponent);
  if (digits.size() <= wholeDigits) return digits + std::string(wholeDigits - digits.size(), '0');
  return digits.substr(0, wholeDigits) + decimalSeparator + digits.substr(wholeDigits);
}

std::string ScientificForm(const DecimalDigits& number, char decimalSeparator) {
  std::string text = number.digits.substr(0, 1);
  if (number.digits.size() > 1) text += decimalSeparator + number.digits.substr(1);
  return text + "E" + std::to_string(number.exponent - 1);
}

[[noreturn]] void RaiseNotAFloat(std::string_view text) {
  throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
}

// A decimal exponent as far as it matters: beyond this any value is out of range.
constexpr std::int64_t kExponentCap = 1'000'000'000'000;

}  // namespace

std::string FloatToStr(double value, const TFormatSettings& formats) {
  if (std::isnan(value)) return std::signbit(value) ? "-NAN" : "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  if (value == 0) return "0";
  const DecimalDigits number = RoundToSignificantDigits(std::fabs(value));
  const bool fixed =
      number.exponent >= kLowestFixedExponent && number.exponent <= kHighestFixedExponent;
  return (value < 0 ? "-" : "") + (fixed ? FixedForm(number, formats.DecimalSeparator)
                                         : ScientificForm(number, formats.DecimalSeparator));
}

double StrToFloat(std::string_view text, const TFormatSettings& formats) {
  std::size_t i = 0;
  const auto skipBlanks = [&] {
    while (i < text.size() && text[i] == ' ') ++i;
  };
  skipBlanks();
  const bool negative = i < text.size() && text[i] == '-';
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;

  // The number goes on in the form from_chars reads: sign apart, "." as the point.
  std::string plain;
  std::int64_t wholeDigits = 0;
  std::int64_t firstNonZero = -1;  // among all mantissa digits
  bool point = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (IsDigit(c)) {
      if (firstNonZero < 0 && c != '0')
        firstNonZero = static_cast<std::int64_t>(plain.size()) - point;
      wholeDigits += !point;
      plain += c;
    } else if (c == formats.DecimalSeparator && !point) {
      point = true;
      plain += '.';
    } else {
      break;
    }
  }
  if (plain.size() == static_cast<std::size_t>(point)) RaiseNotAFloat(text);

  std::int64_t exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    plain += 'e';
    ++i;
    const bool negativeExponent = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) plain += text[i++];
    const std::size_t exponentStart = i;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
      plain += text[i];
      exponent = std::min(exponent * 10 + (text[i] - '0'), kExponentCap);
    }
    if (i == exponentStart) RaiseNotAFloat(text);
    if (negativeExponent) exponent = -exponent;
  }
  skipBlanks();
  if (i != text.size()) RaiseNotAFloat(text);

  double value = 0;
  if (std::from_chars(plain.data(), plain.data() + plain.size(), value).ec ==
      std::errc::result_out_of_range) {
    // Out of range either way: overflow when the leading digit stands at 10^0 or above.
    if (wholeDigits - 1 - firstNonZero + exponent >= 0) throw EOverflow("Floating point overflow");
    value = 0;
  }
  return negative ? -value : value;
}
