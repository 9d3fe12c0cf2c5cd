#pragma once
// Wine runs the Windows tests here. Where Wine is known to behave otherwise than Windows, a
// test of what Windows does is skipped under Wine, with the reason, rather than weakened.

// Whether the test runs under Wine rather than on Windows or Linux.
bool RunningUnderWine();

// Wine 8's WritePrivateProfileStringA stores a value of 32767 bytes or more as garbage, where
// Windows stores at least 65534 bytes; files with such values are read correctly.
inline constexpr const char* kWineLongWrites =
    "Wine 8 corrupts values of 32767 bytes or more written through WritePrivateProfileStringA; "
    "Windows stores them whole";

// For tests, which include GoogleTest themselves.
#define SKIP_UNDER_WINE(reason) \
  if (RunningUnderWine()) GTEST_SKIP() << "Under Wine: " << (reason)
