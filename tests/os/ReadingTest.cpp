// Reading files written by other programs the way the system's profile functions read them.

#include <string>
#include <vector>

#include "EngineTest.h"

namespace {

using namespace std::string_literals;

// Pins down which text a read finds in files of irregular form and what comes back when it finds
// none. Each ReadCase row writes its file and looks up one section and key with a marker as the
// default, which tells a missing key from an empty value. Many rows share the file texts declared
// above the table, so a change to such a text touches every row that uses it. The tests after the
// table cover absent files, the trimming of defaults, very long lines, and the section and key
// lists.
struct ReadCase {
  const char* name;
  std::string file;
  const char* section;
  const char* key;
  std::string expected;               // "<default>" when the default must come back
  const char* wineDiffers = nullptr;  // why Wine reads this otherwise than Windows
};

constexpr const char* kDefault = "<default>";

class ReadingTest : public EngineTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadingTest, ReadsValueAsTheSystemDoes) {
  const ReadCase& c = GetParam();
  if (c.wineDiffers) SKIP_UNDER_WINE(c.wineDiffers);
  Given(c.file);
  EXPECT_EQ(Read(c.section, c.key, kDefault), c.expected);
}

// Tab, vertical tab and form feed are trimmed like spaces from the ends of names and values, while
// the two spaces inside "v  v" stay. The first "=" ends the key, so k3 keeps the second one.
const std::string kBlanks = "[s]\r\n \t k1 \v= \f v  v \t\r\nk2=\r\nk3 = a=b ; not a comment\r\n";
// One pair of quotes goes when the value begins and ends with the same sign: ""v"" becomes "v",
// and a lone sign is no pair. Blanks outside the quotes are trimmed first, so the quotes are found
// at the ends and protect the spaces in " x ".
const std::string kQuotes =
    "[q]\r\nd=\"v\"\r\ns='v'\r\nopen=\"v\r\nmixed='v\"\r\ninner=\"a\"b\"\r\n"
    "twice=\"\"v\"\"\r\nlone=\"\r\nblanks= \" x \" \r\nempty=''\r\n";
// A line needs its closing bracket to start a section. "[broken" has none, so the line after it
// still belongs to "spaced", and "[broken=x" there is an ordinary key. The name runs to the last
// bracket, which makes "a]b" a section.
const std::string kLayout =
    "before=1\r\n[s]\r\n; c1=hidden\r\nnoequals\r\n#hash=2\r\n//slash=3\r\n"
    "[junk] x=9\r\nk=in junk\r\n[a]b]\r\nk=in a]b\r\n[ spaced ]\r\nk=in spaced\r\n"
    "[broken\r\nafter=still in spaced\r\n[broken=x\r\n";
const std::string kDuplicates =
    "[d]\r\nk=first\r\nk=second\r\n[D]\r\nk=other copy\r\nonly=in later copy\r\n";
const std::string kCase =
    "[SeC]\r\nKeY=1\r\n[Параметры]\r\nКлюч=2\r\n[in  ner]\r\nk=3\r\n[Ёлка]\r\nk=4\r\n";

// The byte 0x1A counts as a blank around names and values, in the file and in the arguments; 0xA0,
// 0x1C and 0x1F do not. The literal of DosEndOfFileMarkAroundNames is split before the "1", since
// a hex escape takes every hex digit that follows and would read \x1A1 as one character.
INSTANTIATE_TEST_SUITE_P(
    ForeignFiles, ReadingTest,
    ::testing::Values(
        ReadCase{"BlanksAroundNamesAndValues", kBlanks, " s ", " k1\t", "v  v"},
        ReadCase{"EmptyValueIsNoDefault", kBlanks, "s", "k2", ""},
        ReadCase{"ValueKeepsEqualsAndSemicolon", kBlanks, "s", "k3", "a=b ; not a comment"},
        ReadCase{"NbspIsNoBlank", "[s]\r\nk=\xA0v\xA0\r\n", "s", "k", "\xA0v\xA0"},
        ReadCase{"DoubleQuotesRemoved", kQuotes, "q", "d", "v"},
        ReadCase{"SingleQuotesRemoved", kQuotes, "q", "s", "v"},
        ReadCase{"UnbalancedQuoteStays", kQuotes, "q", "open", "\"v"},
        ReadCase{"MixedQuotesStay", kQuotes, "q", "mixed", "'v\""},
        ReadCase{"OnlyOuterPairRemoved", kQuotes, "q", "inner", "a\"b"},
        ReadCase{"OnePairOfTwoRemoved", kQuotes, "q", "twice", "\"v\""},
        ReadCase{"LoneQuoteStays", kQuotes, "q", "lone", "\""},
        ReadCase{"BlanksInsideQuotesKept", kQuotes, "q", "blanks", " x "},
        ReadCase{"EmptyQuotedValue", kQuotes, "q", "empty", ""},
        ReadCase{"TextBeforeFirstHeaderUnreachable", kLayout, "s", "before", kDefault},
        ReadCase{"CommentFoundByExactName", kLayout, "s", "; c1", "hidden"},
        ReadCase{"LineWithoutEqualsIgnored", kLayout, "s", "noequals", kDefault},
        ReadCase{"HashLineIsAKey", kLayout, "s", "#hash", "2"},
        ReadCase{"SlashLineIsAKey", kLayout, "s", "//slash", "3"},
        ReadCase{"TextAfterHeaderIgnored", kLayout, "junk", "k", "in junk"},
        ReadCase{"HeaderRunsToLastBracket", kLayout, "a]b", "k", "in a]b"},
        ReadCase{"HeaderNameTrimmed", kLayout, "spaced", "k", "in spaced"},
        ReadCase{"BracketWithoutCloseIsNoHeader", kLayout, "spaced", "after", "still in spaced"},
        ReadCase{"BracketLineWithEqualsIsAKey", kLayout, "spaced", "[broken", "x",
                 "Wine 8 lets an earlier line without \"=\" that reads like the name hide the key; "
                 "such lines are ignored for reading"},
        ReadCase{"FirstDuplicateKeyWins", kDuplicates, "d", "k", "first"},
        ReadCase{"KeyOfLaterSectionCopyInvisible", kDuplicates, "d", "only", kDefault},
        ReadCase{"AsciiCaseIgnored", kCase, "sec", "key", "1"},
        ReadCase{"CyrillicFoundInItsOwnCase", kCase, "Параметры", "Ключ", "2"},
        ReadCase{"CyrillicCaseMatters", kCase, "ПАРАМЕТРЫ", "КЛЮЧ", kDefault},
        ReadCase{"CyrillicIoCaseMatters", kCase, "ёЛКА", "K", kDefault},
        // Code page 1251 "Ѓ" after "Р", and "‘" after "С": the bytes of UTF-8's Ё and ё.
        ReadCase{"BytesOfOtherCodePagesAreNoLetters", "[s]\r\n\xD0\x81=1\r\n", "s", "\xD1\x91",
                 kDefault},
        ReadCase{"DosEndOfFileMarkEndsTheValue", "[ABD]\r\nRecompute=0\x1A", "ABD", "Recompute",
                 "0"},
        ReadCase{"DosEndOfFileMarkBeforeHeader", "\x1A[s]\r\nk=1\r\n", "s", "k", "1"},
        ReadCase{"DosEndOfFileMarkAroundNames",
                 "[\x1As\x1A]\r\n\x1Ak\x1A=\x1A"
                 "1\x1A\r\n",
                 "s", "k", "1"},
        ReadCase{"DosEndOfFileMarkOffTheNameLookedUp", "[s]\r\nk=1\r\n", "\x1As", "k\x1A", "1"},
        ReadCase{"OtherControlBytesAreNoBlanks", "[s]\r\n\x1Ck\x1F=1\r\n", "s", "k", kDefault},
        ReadCase{"InnerBlanksMustMatch", kCase, "in ner", "k", kDefault},
        ReadCase{"WholeNamesOnly", kCase, "sec", "ke", kDefault},
        ReadCase{"QuotesArePartOfNames", kCase, "\"sec\"", "key", kDefault},
        ReadCase{"CrLfEndings", "[s]\r\nk=1\r\n", "s", "k", "1"},
        ReadCase{"LfEndings", "[s]\nk=1\nj=2", "s", "j", "2"},
        ReadCase{"CrEndings", "[s]\rk=1\rj=2\r", "s", "j", "2"},
        ReadCase{"MixedEndings", "[s]\r\nk=1\rj=2\nl=3", "s", "l", "3"},
        ReadCase{"CrCrLfIsAnEmptyLine", "[s]\r\r\nk=1\r\r\n", "s", "k", "1"},
        ReadCase{"ZeroByteEndsValue", "[s]\r\nk=ab\0cd\r\nj=2\r\n"s, "s", "k", "ab"},
        ReadCase{"ZeroByteLineDoesNotHideNext", "[s]\r\nk=ab\0cd\r\nj=2\r\n"s, "s", "j", "2"},
        ReadCase{"Utf8BomIsPartOfFirstLine", "\xEF\xBB\xBF[s]\r\nk=1\r\n", "s", "k", kDefault,
                 "Wine 8 takes a UTF-8 byte order mark as one; Windows knows only UTF-16's"},
        ReadCase{"MissingSection", kBlanks, "none", "k1", kDefault},
        ReadCase{"EmptySectionNameGivesDefault", "[]\r\nk=1\r\n", "", "k", kDefault},
        ReadCase{"EmptyKeyNameGivesDefault", "[s]\r\n=1\r\n", "s", "", kDefault,
                 "Wine 8 finds a line \"=1\" by the empty key name; Windows gives the default"},
        ReadCase{"EmptyFile", "", "s", "k", kDefault}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

TEST_F(EngineTest, MissingFileOrDirectoryGivesDefaults) {
  for (const std::string& path : {dir_.File("none.ini"), dir_.File("no/dir/x.ini")}) {
    EXPECT_EQ(Call("s", "k", "dflt", 100, path).returned, 4u) << path;
    ReadResult list = Call("s", nullptr, nullptr, 100, path);
    EXPECT_EQ(list.returned, 0u);
    // An empty list is a single zero; the second byte keeps its filler, unlike a list with names,
    // which ends in two zeros.
    EXPECT_EQ(list.buffer.substr(0, 2), "\0#"s);
  }
}

TEST_F(EngineTest, DirectoryNamedAsFileGivesDefault) {
  EXPECT_EQ(Read("s", "k", "dflt"), "dflt");
  // The path was absent for the first read and is a directory for the second; neither may give
  // anything but the default.
  ASSERT_TRUE(std::filesystem::create_directory(Path()));
  EXPECT_EQ(Read("s", "k", "dflt"), "dflt");
}

TEST_F(EngineTest, DefaultLosesTrailingSpacesOnly) {
  Given("[s]\r\nk=\"q\"\r\n");
  EXPECT_EQ(Read("s", "x", "default  "), "default");
  EXPECT_EQ(Read("s", "x", "default\t"), "default\t");
  EXPECT_EQ(Read("s", "x", "  x"), "  x");
  EXPECT_EQ(Read("s", "x", nullptr), "");
  // Wine also takes a pair of quotes off a default and leaves one space of a default of
  // spaces; whether Windows does is not established, and both builds give the default so.
  EXPECT_EQ(Read("s", "x", "\"q\""), "\"q\"");
  // The trailing space goes and the quotes stay: quotes are taken off values from the file, not
  // off defaults.
  EXPECT_EQ(Read("s", "x", "'q' "), "'q'");
  EXPECT_EQ(Read("s", "x", "   "), "");
  EXPECT_EQ(Call("s", "x", "\"quoted\"", 4).buffer, "\"qu"s + '\0');
  // A key that is there reads as its value, whatever the default.
  EXPECT_EQ(Read("s", "k", "\"q\""), "q");
  EXPECT_EQ(Read("s", "k", "   "), "q");
}

TEST_F(EngineTest, LongLineReadWhole) {
  std::string value(70000, 'v');
  // The value is longer than 65535 bytes, and [t] follows it to show that the long line ends where
  // it should and hides nothing after it.
  Given("[s]\r\nk=" + value + "\r\n[t]\r\nk=2\r\n");
  ReadResult result = Call("s", "k", nullptr, 80000);
  EXPECT_EQ(result.returned, 70000u);
  EXPECT_EQ(result.buffer.substr(0, 70001), value + '\0');
  EXPECT_EQ(Read("t", "k"), "2");
}

TEST_F(EngineTest, SectionListShowsEveryHeaderInFileOrder) {
  // Left out are the key before the first header, the header with an empty name and the one behind
  // a semicolon. " B " is trimmed and listed although "b" is there already: the list does not
  // merge copies.
  Given("x=1\r\n[b]\r\n[a]\r\n[]\r\n[ B ]\r\n;[c]\r\n[d] tail\r\n");
  ReadResult result = Call(nullptr, "ignored");
  // The count includes each name's zero but not the one that ends the list: four names of two
  // bytes return 8, and the ninth byte is that last zero.
  EXPECT_EQ(result.buffer.substr(0, result.returned + 1), "b\0a\0B\0d\0\0"s);
}

TEST_F(EngineTest, KeyListShowsKeysOfFirstSectionCopy) {
  // A zero-separated list with an empty name in it ends there for a reader that takes the
  // first empty name for the list's end; our engine leaves such names out.
  SKIP_UNDER_WINE(
      "Wine 8 lists a key with an empty name, and no key at all when it is the section's first; "
      "what Windows lists is not established");
  // A comment with "=" stays out of the list although a read finds it by its exact name. Both
  // lines of k are listed, and "later" is not, being in the second copy of the section.
  Given("[s]\r\nk=1\r\n; comment=1\r\nnoequals\r\n=empty\r\n K2 =2\r\nk=3\r\n[S]\r\nlater=4\r\n");
  ReadResult result = Call("S", nullptr);
  EXPECT_EQ(result.buffer.substr(0, result.returned + 1), "k\0K2\0k\0\0"s);
}

// Wine 8 looks a section up by its name as given when it lists its keys (and trimmed for
// every other call); both builds list the keys of the section that a read finds.
TEST_F(EngineTest, KeyListFindsTheSectionWithoutItsBlanks) {
  Given("[s]\r\nk=1\r\nj=2\r\n");
  ReadResult result = Call(" s\t", nullptr);
  EXPECT_EQ(result.buffer.substr(0, result.returned + 1), "k\0j\0\0"s);
}

TEST_F(EngineTest, EmptyKeyListForSectionWithoutKeys) {
  Given("[s]\r\n; only a comment\r\n[t]\r\nk=1\r\n");
  // A section without keys, a missing one and an empty name all look the same to the caller.
  for (const char* section : {"s", "none", ""}) {
    ReadResult result = Call(section, nullptr);
    EXPECT_EQ(result.returned, 0u) << section;
    EXPECT_EQ(result.buffer.substr(0, 2), "\0#"s) << section;
  }
}

}  // namespace
