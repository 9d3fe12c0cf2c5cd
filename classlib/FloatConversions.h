#pragma once
// Floating-point numbers as texts in one fixed general form, and the readers of such texts.

#include <string>
#include <string_view>

#include "Exceptions.h"
#include "FormatSettings.h"
#include "safeini/Export.h"

// A number whose magnitude lies beyond the range of a double.
class SAFEINI_EXPORT EOverflow : public ExceptionClass<EOverflow> {
 public:
  using ExceptionClass::ExceptionClass;
};

// The value rounded to 15 significant digits (halves away from zero, on the value's exact
// decimal expansion), trailing zeros dropped, no digit grouping. Decimal exponents from -3
// to 15 give the fixed form ("0.0001", "999999999999999"), others the scientific form
// ("1E-5", "1.00000000000001E15"). Zero is "0"; the other values no reader takes are "INF",
// "-INF", "NAN" and "-NAN".
SAFEINI_EXPORT std::string FloatToStr(double value, const TFormatSettings& formats);

// Reads blanks, an optional sign, decimal digits holding at most one DecimalSeparator, an
// optional exponent ("e" or "E", an optional sign, digits) and blanks, as the nearest double.
// Any other text raises EConvertError; a magnitude beyond the range of a double raises
// EOverflow; one below it reads as zero.
SAFEINI_EXPORT double StrToFloat(std::string_view text, const TFormatSettings& formats);
