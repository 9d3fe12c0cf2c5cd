/*
 * Collects the user's date, time and decimal settings from Windows as text, leaving empty the ones
 * it cannot read.
 */
#include "os/LocaleFormats.h"

#include <windows.h>

namespace os {

namespace {

std::string UserLocaleText(LCTYPE item) {
  char text[256];
  const int length = GetLocaleInfoA(LOCALE_USER_DEFAULT, item, text, sizeof text);
  // The length counts the terminating zero, which the string leaves out: 11 for "dd.MM.yyyy" gives
  // 10 characters.
  return length > 0 ? std::string(text, static_cast<std::size_t>(length - 1)) : std::string();
}

}  // namespace

LocaleFormats UserLocaleFormats() {
  return LocaleFormats{UserLocaleText(LOCALE_SSHORTDATE),  UserLocaleText(LOCALE_SLONGDATE),
                       UserLocaleText(LOCALE_STIMEFORMAT), UserLocaleText(LOCALE_SDATE),
                       UserLocaleText(LOCALE_STIME),       UserLocaleText(LOCALE_SDECIMAL),
                       UserLocaleText(LOCALE_S1159),       UserLocaleText(LOCALE_S2359)};
}

}  // namespace os
