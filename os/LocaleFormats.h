#pragma once
// The user's regional formats, as the system spells them: pictures in Windows' letters
// ("dd.MM.yyyy", "H:mm:ss", "h:mm:ss tt") and the separators and markers as texts.

#include <string>

namespace os {

struct LocaleFormats {
  std::string shortDate;
  std::string longDate;
  std::string time;
  std::string dateSeparator;
  std::string timeSeparator;
  std::string decimalSeparator;
  std::string morning;    // the marker of times before noon
  std::string afternoon;  // the marker of times from noon on
};

// Linux has no such per-user setting the program could rely on, so there the C locale's
// formats stand in for it.
LocaleFormats UserLocaleFormats();

}  // namespace os
