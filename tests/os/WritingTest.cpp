// Writes change only the lines they must: the exact bytes of the file after each kind of
// write, on files with comments, blank lines, odd spacing and mixed line ends.

#include <optional>
#include <string>
#include <vector>

#include "EngineTest.h"

namespace {

using namespace std::string_literals;

// Runs sequences of writes on a file and compares what is left, byte for byte where it can. A
// WriteCase row gives the content before, the calls in order and the content after; the test makes
// the file, stops at the first call that fails and then compares. Under Wine, InWinesForm decides
// whether bytes can be compared, and ReadBack otherwise replaces them by the names and values that
// reads deliver. Many rows build their texts from shared pieces, so an expected text shows which
// pieces a write left alone. The last tests cover refused names and values read back after
// writing.
struct WriteCase {
  const char* name;
  std::optional<std::string> before;  // nullopt: no file
  // Made one after another on the same file, so a later call sees what the earlier ones left. A
  // null text deletes a key, a null key erases the section; the call with three nulls must succeed
  // and change nothing.
  std::vector<WriteCall> calls;
  // nullopt: no file may exist afterwards, which is not the same as an empty one.
  std::optional<std::string> after;
  const char* wineDiffers = nullptr;  // why Wine writes this otherwise than Windows
};

// Wine 8 rewrites the whole file from its parsed form on every change: blank lines dropped,
// blanks around names and "=" removed, CR LF everywhere. Windows is known to keep the lines a
// write does not touch, so under Wine a file outside that form is compared by what reads back.
bool InWinesForm(const std::string& text) {
  if (!text.empty() && !text.ends_with("\r\n")) return false;
  std::size_t start = 0;
  // Each piece up to a CR LF is one line. For "[s]\r\nk=1\r\n" the ends are 3 and 8; the next
  // search starts at 10, the end of the text, and finds none.
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    const std::string line = text.substr(start, end - start);
    // A CR or LF left inside a piece is a line end of another kind, as in "[a]\rk=1\r\n".
    if (line.empty() || line.find_first_of("\r\n") != std::string::npos) return false;
    if (line.front() == ' ' || line.back() == ' ' || line.find(" =") != std::string::npos ||
        line.find("= ") != std::string::npos) {
      return false;
    }
  }
  return true;
}

// Every section, key and value of a file, as the profile functions read them.
std::string ReadBack(const std::string& path) {
  const auto names = [&](const char* section) {
    ReadResult list = EngineTest::Call(section, nullptr, nullptr, 65535, path);
    std::vector<std::string> found;
    // Steps over the name just added and its zero. For "v\0q\0" the count is 4, so i goes 0, 2, 4
    // and stops before the zero that ends the list, which would otherwise add an empty name.
    for (std::size_t i = 0; i < list.returned; i += found.back().size() + 1) {
      found.emplace_back(list.buffer.c_str() + i);
    }
    return found;
  };
  std::string content;
  for (const std::string& section : names(nullptr)) {
    content += "[" + section + "]\n";
    for (const std::string& key : names(section.c_str())) {
      // Looked up by name, so a repeated key or section shows the first one's value each time:
      // kSecond gives "Beta=2" twice. Both files of a comparison are read this way.
      ReadResult value = EngineTest::Call(section.c_str(), key.c_str(), "", 65535, path);
      content += key + "=" + value.buffer.substr(0, value.returned) + "\n";
    }
  }
  return content;
}

class WritingTest : public EngineTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(WritingTest, ChangesOnlyWhatItMust) {
  const WriteCase& c = GetParam();
  if (c.wineDiffers) SKIP_UNDER_WINE(c.wineDiffers);
  if (c.before) Given(*c.before);
  for (const WriteCall& call : c.calls) {
    WriteResult result = Write(call.section, call.key, call.text);
    ASSERT_TRUE(result.ok) << "error " << result.error;
  }
  // Bytes are compared everywhere but under Wine, and there too when the file began in its form. A
  // row that starts without a file goes by what reads back under Wine, since it has no earlier
  // text to judge.
  if (c.after && RunningUnderWine() && !(c.before && InWinesForm(*c.before))) {
    // The expected text goes through the same reads as the result, so their treatment of blanks
    // and quotes affects both sides alike.
    WriteFileBytes(dir_.File("expected.ini"), *c.after);
    EXPECT_EQ(ReadBack(Path()), ReadBack(dir_.File("expected.ini")));
  } else if (c.after) {
    EXPECT_EQ(Bytes(), *c.after);
  } else {
    EXPECT_FALSE(std::filesystem::exists(Path()));
  }
}

// These lines stand before the first header and belong to no section, so the edits in the table
// leave them as they are.
const std::string kHead = "; settings\r\n\r\n";
// Three kinds of line end, blanks around a key and a line without "=" in a single section. A
// replaced key line is written anew as "Alpha=9\r\n", while its neighbours keep their own ends.
const std::string kFirst = "[First]\n  Alpha = 1 \n; note\rnoequals\r\n";
// Blank lines at the end of First: a new key goes above them, but erasing the section takes them
// along.
const std::string kGap = "\r\n\t\r\n";
const std::string kSecond = "[Second]\r\nBeta=2\r\nBeta=3\r\n";
const std::string kLast = "[first]\r\nGamma=4";  // a later copy, without a final line end
// Must stay below its pieces, as these variables are initialized in the order they are defined.
const std::string kForeign = kHead + kFirst + kGap + kSecond + kLast;

// The key keeps the file's spelling, "Alpha" though the call says "alpha", and a line that already
// has the value is left whole, blanks included. Writes and deletes act on the first match alone,
// so the second delete of "beta" removes the second Beta line, and erasing "first" twice reaches
// kLast. kForeign has no final line end, so a CR LF is put in before a new section.
INSTANTIATE_TEST_SUITE_P(
    Edits, WritingTest,
    ::testing::Values(
        WriteCase{"ReplaceKeepsFileSpelling",
                  kForeign,
                  {{"FIRST", "alpha", "9"}},
                  kHead + "[First]\nAlpha=9\r\n; note\rnoequals\r\n" + kGap + kSecond + kLast},
        WriteCase{"NewKeyAfterLastNonBlankLine",
                  kForeign,
                  {{"first", "New", "v"}},
                  kHead + kFirst + "New=v\r\n" + kGap + kSecond + kLast},
        WriteCase{"NewSectionAtEndAfterSuppliedLineEnd",
                  kForeign,
                  {{"Third", "k", "v"}},
                  kForeign + "\r\n[Third]\r\nk=v\r\n"},
        WriteCase{"ReplaceFirstDuplicateKey",
                  kForeign,
                  {{"second", "BETA", "5"}},
                  kHead + kFirst + kGap + "[Second]\r\nBeta=5\r\nBeta=3\r\n" + kLast},
        WriteCase{"DeleteRemovesDuplicatesOneByOne",
                  kForeign,
                  {{"Second", "beta", nullptr}, {"Second", "beta", nullptr}},
                  kHead + kFirst + kGap + "[Second]\r\n" + kLast},
        WriteCase{"DeleteSeesTheFirstCopyAlone",
                  "[s]\r\na=1\r\n[S]\r\nk=2\r\n"s,
                  {{"s", "k", nullptr}},
                  "[s]\r\na=1\r\n[S]\r\nk=2\r\n"s},
        WriteCase{"EraseFirstCopyUpToNextHeader",
                  kForeign,
                  {{"first", nullptr, nullptr}},
                  kHead + kSecond + kLast},
        WriteCase{"EraseIgnoresText", kForeign, {{"FIRST", nullptr, "x"}}, kHead + kSecond + kLast},
        WriteCase{"EraseTwiceReachesLastCopy",
                  kForeign,
                  {{"first", nullptr, nullptr}, {"first", nullptr, nullptr}},
                  kHead + kSecond},
        WriteCase{"EmptyTextKeepsKey",
                  kForeign,
                  {{"Second", "Beta", ""}},
                  kHead + kFirst + kGap + "[Second]\r\nBeta=\r\nBeta=3\r\n" + kLast},
        WriteCase{"ValueStoredVerbatim",
                  kForeign,
                  {{"Second", "Beta", " \"q\" ; x=y\t"}},
                  kHead + kFirst + kGap + "[Second]\r\nBeta= \"q\" ; x=y\t\r\nBeta=3\r\n" + kLast},
        WriteCase{"NamesTrimmed",
                  kForeign,
                  {{" Second\t", " Beta ", "7"}},
                  kHead + kFirst + kGap + "[Second]\r\nBeta=7\r\nBeta=3\r\n" + kLast},
        WriteCase{"KeysWithBracketsThatStayKeys",
                  "[s]\r\n"s,
                  {{"s", "[k", "v"}, {"s", "k]", "[v]"}, {"s", "x", "[v]"}},
                  "[s]\r\n[k=v\r\nk]=[v]\r\nx=[v]\r\n"s},
        WriteCase{"SameValueChangesNothing", kForeign, {{"first", "alpha", "1"}}, kForeign},
        WriteCase{"MissingKeyDeleteChangesNothing", kForeign, {{"first", "x", nullptr}}, kForeign},
        WriteCase{
            "MissingSectionEraseChangesNothing", kForeign, {{"x", nullptr, nullptr}}, kForeign},
        WriteCase{"DeleteLastLineWithoutEnd",
                  "[s]\r\nk=1\r\nj=2"s,
                  {{"s", "j", nullptr}},
                  "[s]\r\nk=1\r\n"s},
        WriteCase{"ReplaceLastLineWithoutEnd", "[s]\r\nk=1"s, {{"s", "k", "2"}}, "[s]\r\nk=2\r\n"s},
        WriteCase{"InsertAfterHeaderWithoutEnd", "[s]"s, {{"s", "k", "v"}}, "[s]\r\nk=v\r\n"s},
        WriteCase{"InsertAfterCrOnlyLine",
                  "[a]\rk=1\r[b]\rx=1\r"s,
                  {{"a", "j", "2"}},
                  "[a]\rk=1\rj=2\r\n[b]\rx=1\r"s},
        WriteCase{"InsertIntoLfFileKeepsOtherEnds",
                  "[a]\nk=1\n\n[b]\nx=1\n"s,
                  {{"a", "j", "2"}, {"b", "y", "3"}},
                  "[a]\nk=1\nj=2\r\n\n[b]\nx=1\ny=3\r\n"s},
        WriteCase{"CyrillicNamesMatchInTheirOwnCase",
                  "[Параметры]\r\nключ=1\r\n"s,
                  {{"Параметры", "ключ", "2"}, {"ПАРАМЕТРЫ", "КЛЮЧ", "3"}},
                  "[Параметры]\r\nключ=2\r\n[ПАРАМЕТРЫ]\r\nКЛЮЧ=3\r\n"s},
        WriteCase{"DosEndOfFileMarkIsABlankOfNames",
                  "[s]\r\nk=1\r\n"s,
                  {{"s\x1A", "\x1Ak", "2"}, {"s", "j\x1A", "3"}, {"\x1As", "j", nullptr}},
                  "[s]\r\nk=2\r\n"s},
        WriteCase{"DosEndOfFileMarkAtTheEndOfTheFile",
                  "[ABD]\r\nRecompute=1\x1A"s,
                  {{"ABD", "Recompute", "0"}},
                  "[ABD]\r\nRecompute=0\r\n"s},
        WriteCase{"TextBeforeFirstHeaderKeptWithZeroBytes",
                  "a\0b=1\r\n\0\r\n[s]\r\nk=1\r\n"s,
                  {{"s", "k", "2"}, {"t", "k", "3"}},
                  "a\0b=1\r\n\0\r\n[s]\r\nk=2\r\n[t]\r\nk=3\r\n"s,
                  "Wine 8 drops what follows a zero byte before the first section; Windows "
                  "keeps those bytes as they were"},
        WriteCase{"LongValueSurvivesWritesElsewhere",
                  "[s]\r\nlong=" + std::string(70000, 'x') + "\r\n[t]\r\nk=1\r\n",
                  {{"t", "k", "2"}},
                  "[s]\r\nlong=" + std::string(70000, 'x') + "\r\n[t]\r\nk=2\r\n"},
        WriteCase{"DeleteAndEraseFindNamesWithoutTheirBlanks",
                  "[s]\r\nk=1\r\nj=2\r\n[t]\r\nx=1\r\n"s,
                  {{" s\t", "\tk ", nullptr}, {" t ", nullptr, nullptr}},
                  "[s]\r\nj=2\r\n"s},
        WriteCase{"EmptyFileGetsSection", ""s, {{"s", "k", "v"}}, "[s]\r\nk=v\r\n"s},
        WriteCase{"NewFile", std::nullopt, {{"s", "k", "v"}}, "[s]\r\nk=v\r\n"s},
        WriteCase{"NewFileEmptyValue",
                  std::nullopt,
                  {{"ABD", "Recompute", ""}},
                  "[ABD]\r\nRecompute=\r\n"s},
        WriteCase{"BuildUp",
                  std::nullopt,
                  {{"a", "k1", "1"}, {"a", "k2", "2"}, {"b", "k3", "3"}, {"a", "k1", "4"}},
                  "[a]\r\nk1=4\r\nk2=2\r\n[b]\r\nk3=3\r\n"s},
        WriteCase{
            "DeleteOnMissingFileCreatesNothing", std::nullopt, {{"s", "k", nullptr}}, std::nullopt},
        WriteCase{"EraseOnMissingFileCreatesNothing",
                  std::nullopt,
                  {{"s", nullptr, nullptr}},
                  std::nullopt},
        WriteCase{"SwitchSequenceOnMissingFile",
                  std::nullopt,
                  {{"ABD", "Recompute__$Count", nullptr},
                   {"ABD", "Recompute__$Hash", nullptr},
                   {"ABD", "Recompute", "0"},
                   {nullptr, nullptr, nullptr}},
                  "[ABD]\r\nRecompute=0\r\n"s}),
    [](const ::testing::TestParamInfo<WriteCase>& info) { return info.param.name; });

// What was written reads back as written, whatever the bytes (blanks at the edges aside).
// A name of blanks is a name no line can have: Windows would take a section of blanks for the
// lines before the first header, or crash. Both builds refuse such names.
TEST_F(EngineTest, NamesOfBlanksAreRefused) {
  const std::string content = "x=1\r\n[s]\r\nk=1\r\n";
  Given(content);
  // Section and key are tried in turn, each with a write and with a delete or erase, and with a
  // space, a tab and 0x1A as the blanks.
  for (const WriteCall& call : {WriteCall{" ", "k", "v"}, WriteCall{"\x1A", nullptr, nullptr},
                                WriteCall{"s", "\t", nullptr}, WriteCall{"s", " \x1A", "v"}}) {
    EXPECT_FALSE(Write(call.section, call.key, call.text).ok)
        << "[" << call.section << "] " << (call.key ? call.key : "(erase)");
  }
  EXPECT_EQ(Bytes(), content);
}

TEST_F(EngineTest, WrittenValuesReadBack) {
  // Each text goes to the same key and replaces the one before. The empty text comes last and must
  // read as empty, not as "default".
  for (const std::string text : {"plain", "with = and ; inside", "\"quoted\"", "Значение", ""}) {
    ASSERT_TRUE(Write("s", "k", text.c_str()).ok);
    std::string expected = text == "\"quoted\"" ? "quoted" : text;
    EXPECT_EQ(Read("s", "k", "default"), expected);
  }
}

TEST_F(EngineTest, LongestValueReadBack) {
  SKIP_UNDER_WINE(kWineLongWrites);
  // With its zero it fills the 65535 bytes that Read provides; a longer one would come back cut.
  const std::string text(65534, 'z');
  ASSERT_TRUE(Write("s", "k", text.c_str()).ok);
  EXPECT_EQ(Read("s", "k", "default"), text);
}

}  // namespace
