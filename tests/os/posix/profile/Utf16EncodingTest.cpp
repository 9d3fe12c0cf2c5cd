// A Unicode settings file holds UTF-16 and our engine works in UTF-8: a write whose text the
// file cannot hold exactly fails whole and leaves the file as it was, never changed silently.

#include <cerrno>
#include <string>

#include "EngineTest.h"

namespace {

TEST_F(EngineTest, Utf16FileRefusesTextItCannotHoldExactly) {
  const std::string before = Utf16File(u"[s]\r\nk=1\r\n");
  for (const std::string text : {
           "a\xFF",                     // no UTF-8 lead byte
           "\xD0",                      // a character cut at its end
           "\xD0z",                     // ... and followed by another
           "z\x96",                     // a continuation byte alone
           "\xC0\xAF",                  // an overlong form of '/'
           "\xE0\x80\xAF",              // ... in three bytes
           "\xF0\x80\x80\xAF",          // ... in four
           "\xF4\x90\x80\x80",          // beyond U+10FFFF
           "\xED\xA0\xBD\xED\xB8\x80",  // two halves that would read back as one character
       }) {
    Given(before);
    const WriteResult result = Write("s", "k", text.c_str());
    EXPECT_FALSE(result.ok) << text;
    EXPECT_EQ(result.error, static_cast<std::uint32_t>(EILSEQ)) << text;
    EXPECT_EQ(Bytes(), before) << text;
    EXPECT_FALSE(Write("s", text.c_str(), "v").ok) << text;
    EXPECT_EQ(Bytes(), before) << text;
  }
}

TEST_F(EngineTest, Utf16FileTakesEveryCharacterItCanHold) {
  // A lone half of a pair is a unit of its own and comes back so.
  Given(Utf16File(u"[s]\r\nk=1\r\n"));
  ASSERT_TRUE(Write("s", "k", "ж\xF0\x9F\x98\x80\xED\xA0\xBDz\xEF\xBF\xBF").ok);
  EXPECT_EQ(Bytes(), Utf16File(u"[s]\r\nk=ж\xD83D\xDE00\xD83Dz\xFFFF\r\n"));
  EXPECT_EQ(Read("s", "k"), "ж\xF0\x9F\x98\x80\xED\xA0\xBDz\xEF\xBF\xBF");
}

TEST_F(EngineTest, Utf16FileWithAnOddLastByteIsReadButNotRewritten) {
  const std::string before = Utf16File(u"[s]\r\nk=1\r\n") + "\x41";
  Given(before);
  EXPECT_EQ(Read("s", "k"), "1");
  const WriteResult result = Write("s", "k", "2");
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error, static_cast<std::uint32_t>(EILSEQ));
  EXPECT_EQ(Bytes(), before);
}

}  // namespace
