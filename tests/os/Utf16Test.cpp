// Files that begin with the UTF-16LE byte order mark are read as UTF-16 and stay UTF-16.

#include <string>

#include "EngineTest.h"

namespace {

// The bytes of a Unicode settings file holding `text`.
std::string Utf16File(const std::u16string& text) {
  std::string bytes = "\xFF\xFE";
  for (char16_t unit : text) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

TEST_F(EngineTest, Utf16FileReadInSystemCodePage) {
  SKIP_UNDER_WINE(kWineFoldsAsciiOnly);
  Given(Utf16File(u"[Параметры]\r\nКлюч = \"значение\"\r\n[s]\r\nk=1"));
  EXPECT_EQ(Read("ПАРАМЕТРЫ", "ключ"), "значение");
  EXPECT_EQ(Read("s", "k"), "1");
  ReadResult sections = Call(nullptr, nullptr);
  EXPECT_EQ(sections.buffer.substr(0, sections.returned + 1), std::string("Параметры\0s\0\0", 22));
}

TEST_F(EngineTest, Utf16FileWrittenBackAsUtf16) {
  SKIP_UNDER_WINE(kWineFoldsAsciiOnly);
  // A surrogate pair (U+1F600) and a lone surrogate must come back unit for unit.
  const std::u16string head = u"; коммент \xD83D\xDE00 \xD800 x\r\n[s]\r\n";
  Given(Utf16File(head + u"k=1\r\n"));
  ASSERT_TRUE(Write("s", "k", "2").ok);
  ASSERT_TRUE(Write("s", "ключ", "ж").ok);
  ASSERT_TRUE(Write("новая", "k", "v").ok);
  EXPECT_EQ(Bytes(), Utf16File(head + u"k=2\r\nключ=ж\r\n[новая]\r\nk=v\r\n"));
  EXPECT_EQ(Read("s", "КЛЮЧ"), "ж");
}

TEST_F(EngineTest, Utf16FileOddByteAndBadTextHandled) {
  SKIP_UNDER_WINE("Wine 8 reads the odd last byte of a Unicode file as a character of its own");
  Given(Utf16File(u"[s]\r\nk=1\r\n") + "\x41");
  EXPECT_EQ(Read("s", "k"), "1");
  // A byte that starts no UTF-8 character cannot become UTF-16: it is stored as U+FFFD.
  ASSERT_TRUE(Write("s", "k", "a\xFF").ok);
  EXPECT_EQ(Bytes(), Utf16File(u"[s]\r\nk=a\xFFFD\r\n"));
}

}  // namespace
