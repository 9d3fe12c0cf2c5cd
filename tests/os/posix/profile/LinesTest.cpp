// How a text splits into lines and how each line is classified.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "os/posix/profile/IniLines.h"

namespace {

using namespace std::string_literals;
using os::ini::LineKind;

// One line as the test states it: kind, name, value, and the length of its line end.
struct ExpectedLine {
  LineKind kind;
  std::string name;
  std::string value;
  int endLength;
};

void ExpectLines(const std::string& text, const std::vector<ExpectedLine>& expected) {
  os::ini::LineWalker walker(text);
  std::string covered;
  std::size_t i = 0;
  while (std::optional<os::ini::LineSpan> span = walker.Next()) {
    ASSERT_LT(i, expected.size()) << text;
    const os::ini::Line line = os::ini::Classify(span->content);
    EXPECT_EQ(line.kind, expected[i].kind) << "line " << i;
    EXPECT_EQ(line.name, expected[i].name) << "line " << i;
    if (line.kind == LineKind::kKey) {
      EXPECT_EQ(KeyValue(line), expected[i].value) << "line " << i;
    }
    EXPECT_EQ(span->end.size(), expected[i].endLength) << "line " << i;
    EXPECT_EQ(span->begin, covered.size()) << "line " << i;
    const os::ini::LineSpan alone = os::ini::LineAt(text, span->begin, text.size());
    EXPECT_EQ(alone.content, span->content) << "line " << i << " found alone";
    EXPECT_EQ(alone.end, span->end) << "line " << i << " found alone";
    covered.append(span->content).append(span->end);
    ++i;
  }
  EXPECT_EQ(i, expected.size()) << text;
  EXPECT_EQ(covered, text) << "the lines cover the text";
}

TEST(LinesTest, LineEnds) {
  ExpectLines("a=1\r\r\nb=2\n\rc=3\r\n\nd", {{LineKind::kKey, "a", "1", 1},
                                             {LineKind::kBlank, "", "", 2},
                                             {LineKind::kKey, "b", "2", 1},
                                             {LineKind::kBlank, "", "", 1},
                                             {LineKind::kKey, "c", "3", 2},
                                             {LineKind::kBlank, "", "", 1},
                                             {LineKind::kText, "", "", 0}});
}

TEST(LinesTest, LineKinds) {
  ExpectLines(" \t\v\f\r\n [ s ] tail\r\n; c = 1 \r\n[x\r\n=v\r\n\xA0\r\n k\0z = v\0w \r\n"s,
              {{LineKind::kBlank, "", "", 2},
               {LineKind::kSection, "s", "", 2},
               {LineKind::kKey, "; c", "1", 2},
               {LineKind::kText, "", "", 2},
               {LineKind::kKey, "", "v", 2},
               {LineKind::kText, "", "", 2},
               {LineKind::kKey, "k", "v", 2}});
}

// The DOS end-of-file mark that old editors leave is a blank wherever blanks count.
TEST(LinesTest, DosEndOfFileMarkIsABlank) {
  ExpectLines(
      "\x1A\r\n\x1A[\x1As\x1A]\x1A\r\n\x1Ak\x1A=\x1A"
      "0\x1A\r\n\x1A"s,
      {{LineKind::kBlank, "", "", 2},
       {LineKind::kSection, "s", "", 2},
       {LineKind::kKey, "k", "0", 2},
       {LineKind::kBlank, "", "", 0}});
}

struct MatchCase {
  const char* what;
  std::string lookedUp;
  std::string stored;
  bool same;
};

// Names match as Windows' profile functions match them: blanks aside, ASCII letters in any
// case, every other byte as it is, whatever code page the file's text is in.
TEST(LinesTest, NamesMatchByTheProfileFunctionsRule) {
  const std::vector<MatchCase> cases = {
      {"ascii case", "Recompute", "RECOMPUTE", true},
      {"blanks",
       " \t\x1A"
       "ABD\x1A ",
       "abd", true},
      {"inner blanks", "a b", "a  b", false},
      {"cyrillic case, UTF-8", "\xD0\x9A", "\xD0\xBA", false},  // К, к
      {"cyrillic case, 1251", "\xCA", "\xEA", false},           // К, к
      {"UTF-8 letters' bytes in 1251", "\xD0\x81", "\xD1\x91", false},
      {"same bytes", "\xD0\x81", "\xD0\x81", true},
      {"other control bytes", "\x1Ck", "k", false},
  };
  for (const MatchCase& c : cases) {
    os::ini::NameMatcher matcher(c.lookedUp);
    EXPECT_EQ(matcher.Matches(c.stored), c.same) << c.what;
    EXPECT_EQ(os::ini::Fold(c.stored) == matcher.Folded(), c.same) << c.what;
  }
}

}  // namespace
