#include "Clock.h"

#include <cerrno>
#include <ctime>

TDateTime Now() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  // Days between 30 December 1899 and 1 January 1970.
  constexpr double kUnixEpoch = 25569.0;
  const double localSeconds = static_cast<double>(now.tv_sec + local.tm_gmtoff);
  const double milliseconds = static_cast<double>(now.tv_nsec / 1000000);
  return kUnixEpoch + (localSeconds * 1000.0 + milliseconds) / 86400000.0;
}

namespace os {

void Sleep(std::uint32_t milliseconds) {
  timespec remaining{static_cast<time_t>(milliseconds / 1000),
                     static_cast<long>(milliseconds % 1000) * 1000000L};
  while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
  }
}

}  // namespace os
