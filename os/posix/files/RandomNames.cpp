/*
 * Turns 64 bits from the kernel's random source into fixed-length text for file names.
 */
#include "RandomNames.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

namespace os::posix {

std::string RandomHexDigits() {
  std::uint64_t value = 0;
  while (::getrandom(&value, sizeof value, 0) != static_cast<ssize_t>(sizeof value) &&
         errno == EINTR) {
  }
  // Sixteen digits plus the terminating null; zero padding makes 255 into 00000000000000ff.
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(value));
  return digits;
}

}  // namespace os::posix
