/*
 * Reads the local time from Windows, down to the millisecond, and suspends the calling thread for
 * a given time.
 */
#include "os/Clock.h"

#include <windows.h>

namespace os {

LocalTime LocalNow() {
  SYSTEMTIME local;
  GetLocalTime(&local);
  return LocalTime{local.wYear,   local.wMonth,  local.wDay,         local.wHour,
                   local.wMinute, local.wSecond, local.wMilliseconds};
}

void Sleep(std::uint32_t milliseconds) {
  ::Sleep(milliseconds);
}

}  // namespace os
