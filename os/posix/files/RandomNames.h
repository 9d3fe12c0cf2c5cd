#pragma once
// Parts of file names that nobody can foresee: another account cannot plant something under a
// name before it is used.

#include <string>

namespace os::posix {

// 16 random lower-case hexadecimal digits.
std::string RandomHexDigits();

}  // namespace os::posix
