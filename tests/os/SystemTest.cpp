// The small system seams the settings files rest on: error texts and codes, lower-casing.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "SystemCodes.h"
#include "os/CodePage.h"
#include "os/SystemErrors.h"

namespace {

TEST(SystemErrorText, IsTheSystemsTextWithoutTrailingNoise) {
#ifdef _WIN32
  // The text is in the user's language: only its form is the same everywhere.
  for (std::uint32_t code : {codes::kPathNotFound, codes::kAccessDenied}) {
    const std::string text = os::SystemErrorText(code);
    ASSERT_FALSE(text.empty()) << code;
    EXPECT_GT(static_cast<unsigned char>(text.back()), ' ') << text;
    EXPECT_NE(text.back(), '.') << text;
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
  }
#else
  EXPECT_EQ(os::SystemErrorText(ENOENT), "No such file or directory");
  EXPECT_EQ(os::SystemErrorText(EACCES), "Permission denied");
  EXPECT_EQ(os::SystemErrorText(0), "");  // Windows has a text for success too
#endif
  EXPECT_EQ(os::SystemErrorText(99999), "");
}

// Starting and joining a thread are system calls, which may set the code themselves on
// Windows: the other thread sets its code while this one, its code set, spins without a call.
TEST(LastError, BelongsToTheThread) {
  std::atomic<int> step = 0;
  std::uint32_t seenElsewhere = 1;
  std::thread other([&] {
    while (step != 1) std::this_thread::yield();
    seenElsewhere = os::GetLastError();
    os::SetLastError(codes::kAccessDenied);
    step = 2;
  });
  os::SetLastError(codes::kDiskFull);
  step = 1;
  while (step != 2) {
  }
  const std::uint32_t own = os::GetLastError();
  other.join();
  EXPECT_EQ(seenElsewhere, 0u);
  EXPECT_EQ(own, codes::kDiskFull);
}

TEST(CodePage, LowerCasesLatinAndCyrillicKeepingTheLength) {
  struct Case {
    std::string text, lower;
  } cases[] = {
      {"C:\\WINDOWS\\Cnf.INI", "c:\\windows\\cnf.ini"},
      {"ПАРАМЕТРЫ", "параметры"},
      {"уже маленькие", "уже маленькие"},
      {"\x01\x1F[]@", "\x01\x1F[]@"},
#ifdef _WIN32
      {"ЁЖИК Џ", "ёжик џ"},  // code page 1251 has no Ѐ
#else
      {"ЁЖИК Ѐ Џ", "ёжик ѐ џ"},
      {"\xD0", "\xD0"},  // a lead byte without its continuation is left alone
#endif
  };
  for (Case& c : cases) {
    const std::string text = c.text;
    os::CharLowerBuffA(c.text.data(), static_cast<std::uint32_t>(c.text.size()));
    EXPECT_EQ(c.text, c.lower) << text;
  }
}

}  // namespace
