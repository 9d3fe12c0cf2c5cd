#pragma once
// The operating system's last-error code and its texts. On Windows the codes are the
// system's own; on Linux errno values stand for them.

#include <cstdint>
#include <string>

namespace os {

std::uint32_t GetLastError();
void SetLastError(std::uint32_t code);

// The system's message for `code`, trailing blanks, control bytes and full stops removed;
// empty when the system has none.
std::string SystemErrorText(std::uint32_t code);

// The system's text as SystemErrorText gives it: trailing blanks, control bytes and full stops
// removed.
std::string TrimmedErrorText(std::string text);

// A failed write whose code is one of these will not succeed by trying again: path not
// found, buffer overflow, disk full, invalid name.
bool IsPermanentWriteError(std::uint32_t code);

}  // namespace os
