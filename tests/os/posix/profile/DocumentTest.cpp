// How the parser splits a text into lines and classifies them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "os/posix/profile/IniDocument.h"

namespace {

using namespace std::string_literals;
using os::ini::Document;
using os::ini::LineKind;

// One line as the test states it: kind, name, value, and the length of its line end.
struct ExpectedLine {
  LineKind kind;
  std::string name;
  std::string value;
  int endLength;
};

void ExpectLines(const std::string& text, const std::vector<ExpectedLine>& expected) {
  Document document(text);
  ASSERT_EQ(document.AllLines().size(), expected.size()) << text;
  std::string covered;
  std::size_t i = 0;
  for (const auto& line : document.AllLines()) {
    EXPECT_EQ(line.kind, expected[i].kind) << "line " << i;
    EXPECT_EQ(line.name, expected[i].name) << "line " << i;
    EXPECT_EQ(line.value, expected[i].value) << "line " << i;
    EXPECT_EQ(line.end.size(), expected[i].endLength) << "line " << i;
    covered.append(line.text).append(line.end);
    ++i;
  }
  EXPECT_EQ(covered, text) << "the lines cover the text";
  EXPECT_EQ(document.Text(), text);
}

TEST(DocumentTest, LineEnds) {
  ExpectLines("a=1\r\r\nb=2\n\rc=3\r\n\nd", {{LineKind::kKey, "a", "1", 1},
                                             {LineKind::kBlank, "", "", 2},
                                             {LineKind::kKey, "b", "2", 1},
                                             {LineKind::kBlank, "", "", 1},
                                             {LineKind::kKey, "c", "3", 2},
                                             {LineKind::kBlank, "", "", 1},
                                             {LineKind::kText, "", "", 0}});
}

TEST(DocumentTest, LineKinds) {
  ExpectLines(" \t\v\f\r\n [ s ] tail\r\n; c = 1 \r\n[x\r\n=v\r\n\xA0\r\n k\0z = v\0w \r\n"s,
              {{LineKind::kBlank, "", "", 2},
               {LineKind::kSection, "s", "", 2},
               {LineKind::kKey, "; c", "1", 2},
               {LineKind::kText, "", "", 2},
               {LineKind::kKey, "", "v", 2},
               {LineKind::kText, "", "", 2},
               {LineKind::kKey, "k", "v", 2}});
}

TEST(DocumentTest, SectionsRunToNextHeader) {
  Document document("pre\r\n[a]\r\nk=1\r\n\r\n[b]\r\n[a]\r\nk=2");
  ASSERT_EQ(document.Sections().size(), 3u);
  auto lineNumber = [&](os::ini::LinePosition line) {
    return std::distance(document.AllLines().begin(), line);
  };
  EXPECT_EQ(lineNumber(document.Sections()[0].header), 1);
  EXPECT_EQ(lineNumber(document.Sections()[0].end), 4);
  EXPECT_EQ(lineNumber(document.Sections()[2].end), 7);
  EXPECT_EQ(document.FindSection(" A "), 0u) << "the first copy";
  ASSERT_TRUE(document.FindKey(0, "K"));
  EXPECT_EQ(document.FindKey(0, "K")->value, "1");
  EXPECT_FALSE(document.FindKey(2, "k")) << "keys of a later copy are not indexed";
}

}  // namespace
