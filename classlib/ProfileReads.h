#pragma once
// Reads through the profile functions, and the error of a refused write, for the INI classes
// and the settings unit built on them.

#include <cstdint>
#include <string>

// GetPrivateProfileStringA of the file `fileName`. A file that exists but could not be read
// raises EIniFileException, with the system's reason and code, instead of passing for an
// empty one.
std::uint32_t ReadProfileString(const char* section, const char* key, const char* defaultText,
                                char* buffer, std::uint32_t size, const std::string& fileName);

// What a write the profile functions refuse raises: the system's code of the refusal travels
// with it.
[[noreturn]] void RaiseUnableToWrite(const std::string& fileName);
