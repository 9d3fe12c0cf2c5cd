/*
 * Gives fixed formats, whatever locale the user has set.
 */
#include "os/LocaleFormats.h"

namespace os {

LocaleFormats UserLocaleFormats() {
  return LocaleFormats{"MM/dd/yy", "MM/dd/yy", "HH:mm:ss", "/", ":", ".", "AM", "PM"};
}

}  // namespace os
