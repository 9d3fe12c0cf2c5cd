// Text for a Windows console: the ANSI code page's bytes become the characters they stand for,
// and a character of two bytes is never cut between two writes.
#include <gtest/gtest.h>

#include <ostream>

#include "os/win32/ConsoleText.h"

namespace {

using os::win32::ConsoleTextBuffer;
using os::win32::WidenText;

TEST(ConsoleText, BytesOfACodePageBecomeItsCharacters) {
  EXPECT_EQ(WidenText("\xC4\xEE\xF1\xF2\xF3\xEF", 1251), L"Доступ");
  EXPECT_EQ(WidenText("Acc\xE8s refus\xE9", 1252), L"Acc\u00E8s refus\u00E9");
  EXPECT_EQ(WidenText("\x82\xA0", 932), L"\u3042");
  EXPECT_EQ(WidenText("", 1251), L"");
  // The tests run with the Russian ANSI code page, as the program's texts expect.
  ASSERT_EQ(GetACP(), 1251u);
  EXPECT_EQ(WidenText("\xC4\xEE\xF1\xF2\xF3\xEF"), L"Доступ");
}

TEST(ConsoleText, StreamHandsOverWholeCharactersOnFlush) {
  std::wstring shown;
  int writes = 0;
  ConsoleTextBuffer buffer(
      [&](std::wstring_view text) {
        shown += text;
        ++writes;
        return true;
      },
      932);
  std::ostream out(&buffer);
  // The buffer fills with the first byte of a two-byte character as its last.
  const std::string filler(4095, 'a');
  out << filler << "\x82\xA0"
      << "\n";
  EXPECT_EQ(writes, 1) << "the full buffer went out, less the character's first byte";
  out.flush();
  EXPECT_EQ(shown, std::wstring(4095, L'a') + L"\u3042\n");
  EXPECT_TRUE(out.good());
}

TEST(ConsoleText, AFailedWriteFailsTheStream) {
  ConsoleTextBuffer buffer([](std::wstring_view) { return false; }, 1251);
  std::ostream out(&buffer);
  out << "\xC4" << std::flush;
  EXPECT_TRUE(out.bad());
}

}  // namespace
