// How a read fills the caller's buffer: values and defaults cut to fit, and the fit rule of
// the names lists, byte for byte (bytes the call must leave alone keep the filler '#').

#include <string>

#include "EngineTest.h"

namespace {

using namespace std::string_literals;

// Checks how a read fills a buffer that is roomy, exact, too small or empty. The rows of
// BufferCase run against one fixed file: the parameterized test writes it, makes a single read and
// compares the count and the whole buffer. Null arguments pick the kind of read: with a key it
// gives a value or the default, without a key the key list, without a section the section list.
// The two tests at the end build bigger files for buffers of 65535 and 16384 bytes.
struct BufferCase {
  const char* name;
  const char* section;
  const char* key;
  const char* defaultText;
  std::uint32_t size;
  std::uint32_t returned;
  // Must be exactly `size` bytes long, as Call starts from that many fillers. Text with zeros
  // inside needs the s suffix, or it would end at the first zero.
  std::string buffer;                 // the whole buffer after the call
  const char* wineDiffers = nullptr;  // why Wine fills it otherwise than Windows
};

class BufferTest : public EngineTest, public ::testing::WithParamInterface<BufferCase> {};

TEST_P(BufferTest, FillsBufferExactly) {
  const BufferCase& c = GetParam();
  if (c.wineDiffers) SKIP_UNDER_WINE(c.wineDiffers);
  Given(
      "[s]\r\nv=abcdef\r\nq=\"abcdef\"\r\nname1=1\r\nname2=2\r\nname3=3\r\n"
      "[section1]\r\n[section2]\r\n[section3]\r\n");
  ReadResult result = Call(c.section, c.key, c.defaultText, c.size);
  // The count leaves out the last zero. A cut value returns size - 1, so 4 gives 3; a cut list
  // ends in two zeros and returns size - 2, so 20 gives 18.
  EXPECT_EQ(result.returned, c.returned);
  EXPECT_EQ(result.buffer, c.buffer);
}

// A list needs one byte more than its length to count as uncut. At 31 bytes the section list
// returns 29; at 30 the same names and zeros all fit, yet the call returns 28, the result of a cut
// list.
INSTANTIATE_TEST_SUITE_P(
    Sizes, BufferTest,
    ::testing::Values(
        BufferCase{"ValueFits", "s", "v", nullptr, 8, 6, "abcdef\0#"s},
        BufferCase{"ValueJustFits", "s", "v", nullptr, 7, 6, "abcdef\0"s},
        BufferCase{"ValueCut", "s", "v", nullptr, 4, 3, "abc\0"s},
        BufferCase{"ValueInOneByte", "s", "v", nullptr, 1, 0, "\0"s},
        BufferCase{"NothingInZeroBytes", "s", "v", nullptr, 0, 0, ""},
        BufferCase{"QuotesRemovedBeforeCut", "s", "q", nullptr, 7, 6, "abcdef\0"s,
                   "Wine 8 loses one byte more of a quoted value when the buffer is one byte "
                   "larger than the value"},
        BufferCase{"QuotedValueCut", "s", "q", nullptr, 4, 3, "abc\0"s},
        BufferCase{"DefaultCut", "s", "none", "default", 4, 3, "def\0"s},
        BufferCase{"DefaultFits", "s", "none", "dflt", 6, 4, "dflt\0#"s},
        // Sections: "s", "section1".."section3" need 2 + 27 + 1 = 30 bytes.
        BufferCase{"SectionsFitWithOneToSpare", nullptr, nullptr, nullptr, 31, 29,
                   "s\0section1\0section2\0section3\0\0#"s},
        BufferCase{"SectionsExactSizeIsCut", nullptr, nullptr, nullptr, 30, 28,
                   "s\0section1\0section2\0section3\0\0"s, kWineLeavesLastByte},
        BufferCase{"SectionsOneShort", nullptr, nullptr, nullptr, 29, 27,
                   "s\0section1\0section2\0section\0\0"s, kWineLeavesLastByte},
        BufferCase{"SectionsCutInName", nullptr, nullptr, nullptr, 18, 16,
                   "s\0section1\0secti\0\0"s, kWineLeavesLastByte},
        BufferCase{"SectionsCutAtSeparator", nullptr, nullptr, nullptr, 13, 11,
                   "s\0section1\0\0\0"s, kWineLeavesLastByte},
        BufferCase{"SectionsInTwoBytes", nullptr, nullptr, nullptr, 2, 0, "\0\0"s,
                   kWineLeavesLastByte},
        BufferCase{"SectionsInOneByte", nullptr, nullptr, nullptr, 1, 0, "\0"s},
        BufferCase{"SectionsInZeroBytes", nullptr, nullptr, nullptr, 0, 0, ""},
        // Keys of s: "v", "q", "name1".."name3" need 2 + 2 + 18 + 1 = 23 bytes.
        BufferCase{"KeysFit", "s", nullptr, nullptr, 24, 22, "v\0q\0name1\0name2\0name3\0\0#"s},
        BufferCase{"KeysCut", "s", nullptr, nullptr, 20, 18, "v\0q\0name1\0name2\0na\0\0"s,
                   kWineLeavesLastByte},
        BufferCase{"KeysOfMissingSection", "none", nullptr, nullptr, 4, 0, "\0###"s}),
    [](const ::testing::TestParamInfo<BufferCase>& info) { return info.param.name; });

// The read buffer of the settings layer holds 65534 bytes and a zero.
TEST_F(EngineTest, LongValuesInTheSettingsBuffer) {
  // With its quotes this value is 65534 bytes, the most the buffer takes beside its zero; reading
  // strips the quotes and leaves 65532.
  const std::string quoted = '"' + std::string(65532, 'q') + '"';
  const std::string bare(65534, 'b');
  const std::string longer(70000, 'l');
  Given("[s]\r\nquoted=" + quoted + "\r\nbare=" + bare + "\r\nlonger=" + longer + "\r\n");
  struct {
    const char* key;
    std::string expected;
  } cases[] = {
      {"quoted", std::string(65532, 'q')}, {"bare", bare}, {"longer", longer.substr(0, 65534)}};
  for (const auto& c : cases) {
    ReadResult result = Call("s", c.key, nullptr, 65535);
    EXPECT_EQ(result.returned, c.expected.size()) << c.key;
    EXPECT_EQ(result.buffer.substr(0, c.expected.size() + 1), c.expected + '\0') << c.key;
  }
}

TEST_F(EngineTest, ListOfTwoThousandKeysFillsSettingsBuffer) {
  SKIP_UNDER_WINE(kWineLeavesLastByte);
  std::string file = "[s]\r\n";
  // Counting from 10000 keeps every name at eight characters, nine bytes with its zero. The list
  // would need 18001 bytes, so 16384 cut it: 1820 whole names take 16380 bytes, and "ke" of the
  // next fills up to 16382.
  for (int i = 0; i < 2000; ++i) file += "key" + std::to_string(10000 + i) + "=1\r\n";
  Given(file);
  ReadResult result = Call("s", nullptr, nullptr, 16384);
  EXPECT_EQ(result.returned, 16382u);
  EXPECT_EQ(result.buffer.substr(16382), "\0\0"s);
  EXPECT_EQ(result.buffer.substr(0, 18), "key10000\0key10001\0"s);
}

}  // namespace
