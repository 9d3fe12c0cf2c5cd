#pragma once
// The Windows directory: where the machine-wide settings files live. On Linux it is the
// directory named by WINDIR, or /etc when that is unset or empty.

#include <cstdint>

namespace os {

// The separator between the parts of a path.
#ifdef _WIN32
inline constexpr char PathSeparator = '\\';
#else
inline constexpr char PathSeparator = '/';
#endif

// Copies the path of the Windows directory, with a terminating zero, into `buffer` and
// returns its length without the zero. The path ends with a separator only when it is the
// root. Returns 0 on failure, and the size needed (the length plus one, more than `size`)
// when the path does not fit; the buffer is then left alone.
std::uint32_t GetWindowsDirectoryA(char* buffer, std::uint32_t size);

}  // namespace os
