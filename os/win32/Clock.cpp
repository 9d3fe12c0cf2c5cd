#include "Clock.h"

#include <windows.h>

#include "DateTimeConversions.h"

TDateTime Now() {
  SYSTEMTIME local;
  GetLocalTime(&local);
  // The system's calendar fields are always a valid date and time.
  return *TryEncodeDate(local.wYear, local.wMonth, local.wDay) +
         *TryEncodeTime(local.wHour, local.wMinute, local.wSecond, local.wMilliseconds);
}

namespace os {

void Sleep(std::uint32_t milliseconds) {
  ::Sleep(milliseconds);
}

}  // namespace os
