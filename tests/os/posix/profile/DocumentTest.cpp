// The model a write changes: the sections it names as lines, the rest as verbatim stretches.

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "os/posix/profile/IniDocument.h"

namespace {

using os::ini::Document;
using os::ini::LineKind;

TEST(DocumentTest, OnlyTheNamedSectionsBecomeLines) {
  const std::string bytes = "pre\r\n[a]\r\nk=1\r\n\r\n[b]\r\nx=1\n[A]\r\nk=2";
  const os::ini::IniText text(bytes);
  const Document document(text, {"a"});

  std::vector<LineKind> kinds;
  for (const auto& line : document.AllLines()) kinds.push_back(line.kind);
  EXPECT_EQ(kinds, (std::vector<LineKind>{LineKind::kVerbatim, LineKind::kSection, LineKind::kKey,
                                          LineKind::kBlank, LineKind::kVerbatim, LineKind::kSection,
                                          LineKind::kKey}));
  // Entry 4 covers the whole of [b]: the line break between its two lines stays inside the text,
  // and just the last break, here a bare LF, is split off into `end`.
  EXPECT_EQ(std::next(document.AllLines().begin(), 4)->text, "[b]\r\nx=1");
  EXPECT_EQ(std::next(document.AllLines().begin(), 4)->end, "\n");

  ASSERT_EQ(document.Sections().size(), 2u);
  // The section ends one past the blank line at index 3, so that blank still belongs to [a].
  EXPECT_EQ(std::distance(document.AllLines().begin(), document.Sections()[0].end), 4)
      << "a section ends where the verbatim stretch begins";
  // Both [a] and [A] match, since case and surrounding blanks are ignored; the lower index wins.
  EXPECT_EQ(document.FindSection(" A "), 0u) << "the first copy";
  ASSERT_TRUE(document.FindKey(0, "K"));
  EXPECT_EQ(document.FindKey(0, "K")->value, "1");
  EXPECT_FALSE(document.FindKey(1, "k")) << "keys of a later copy are not indexed";
  // Mixed CRLF and LF breaks, and a last line without any, must come back byte for byte.
  EXPECT_EQ(document.Text(), bytes);
}

}  // namespace
