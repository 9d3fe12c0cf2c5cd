// Files that begin with the UTF-16LE byte order mark are read as UTF-16 and stay UTF-16.

#include <string>

#include "EngineTest.h"

namespace {

TEST_F(EngineTest, Utf16FileReadInSystemCodePage) {
  Given(Utf16File(u"[Параметры]\r\nКлюч = \"значение\"\r\n[s]\r\nk=1"));
  EXPECT_EQ(Read("Параметры", "Ключ"), "значение");
  EXPECT_EQ(Read("s", "k"), "1");
  ReadResult sections = Call(nullptr, nullptr);
  EXPECT_EQ(sections.buffer.substr(0, sections.returned + 1),
            std::string("Параметры") + std::string("\0s\0\0", 4));
}

TEST_F(EngineTest, Utf16FileWrittenBackAsUtf16) {
  // A surrogate pair (U+1F600) and a lone surrogate must come back unit for unit.
  const std::u16string head = u"; коммент \xD83D\xDE00 \xD800 x\r\n[s]\r\n";
  Given(Utf16File(head + u"k=1\r\n"));
  ASSERT_TRUE(Write("s", "k", "2").ok);
  ASSERT_TRUE(Write("s", "ключ", "ж").ok);
  ASSERT_TRUE(Write("новая", "k", "v").ok);
  EXPECT_EQ(Bytes(), Utf16File(head + u"k=2\r\nключ=ж\r\n[новая]\r\nk=v\r\n"));
  EXPECT_EQ(Read("S", "ключ"), "ж");
}

}  // namespace
