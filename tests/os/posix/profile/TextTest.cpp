// The lookups that scan a text and the write that models only the sections it changes, checked
// against the plain reading of the rules on many generated files: the first copy of a section
// and of a key is found, later copies stay invisible, the lines before the first header belong
// to no section, and a write leaves every other byte as it was.

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "os/posix/profile/IniEdit.h"
#include "os/posix/profile/IniLines.h"
#include "os/posix/profile/IniText.h"

namespace {

using namespace std::string_literals;
using os::ini::Fold;
using os::ini::IniText;
using os::ini::LineKind;

// The rules read plainly: every line classified, in one pass, nothing indexed.
class Reference {
 public:
  explicit Reference(std::string_view text) {
    os::ini::LineWalker walker(text);
    while (std::optional<os::ini::LineSpan> span = walker.Next()) {
      const os::ini::Line line = os::ini::Classify(span->content);
      if (line.kind == LineKind::kSection) sections_.push_back({line.name, {}});
      if (line.kind == LineKind::kKey && !sections_.empty()) sections_.back().keys.push_back(line);
    }
  }

  std::vector<std::string_view> SectionNames() const {
    std::vector<std::string_view> names;
    for (const auto& section : sections_) {
      if (!section.name.empty()) names.push_back(section.name);
    }
    return names;
  }

  const std::vector<os::ini::Line>* Keys(std::string_view name) const {
    if (Fold(name).empty()) return nullptr;
    for (const auto& section : sections_) {
      if (!section.name.empty() && Fold(section.name) == Fold(name)) return &section.keys;
    }
    return nullptr;
  }

  std::optional<std::string_view> Value(std::string_view section, std::string_view key) const {
    if (const auto* keys = Keys(section)) {
      for (const os::ini::Line& line : *keys) {
        if (Fold(line.name) == Fold(key)) return os::ini::KeyValue(line);
      }
    }
    return std::nullopt;
  }

  std::vector<std::string_view> KeyNames(std::string_view section) const {
    std::vector<std::string_view> names;
    if (const auto* keys = Keys(section)) {
      for (const os::ini::Line& line : *keys) {
        if (!line.name.empty() && line.name.front() != ';') names.push_back(line.name);
      }
    }
    return names;
  }

 private:
  struct Section {
    std::string_view name;
    std::vector<os::ini::Line> keys;
  };
  std::vector<Section> sections_;
};

std::optional<std::string_view> ScannedValue(const IniText& text, std::string_view section,
                                             std::string_view key) {
  const std::optional<os::ini::SectionSpan> found = text.FindSection(section);
  if (!found) return std::nullopt;
  return text.FindValue(*found, key);
}

std::vector<std::string_view> ListedSectionNames(const IniText& text) {
  std::vector<std::string_view> names;
  text.ForEachSectionName([&](std::string_view name) {
    names.push_back(name);
    return true;
  });
  return names;
}

std::vector<std::string_view> ScannedKeyNames(const IniText& text, std::string_view section) {
  std::vector<std::string_view> names;
  if (const std::optional<os::ini::SectionSpan> found = text.FindSection(section)) {
    text.ForEachKeyName(*found, [&](std::string_view name) {
      names.push_back(name);
      return true;
    });
  }
  return names;
}

// Files made of lines that test the rules' corners, joined by every kind of line end.
class Generator {
 public:
  explicit Generator(unsigned seed) : random_(seed) {}

  std::string Text() {
    static const std::vector<std::string> lines = {"[a]",
                                                   "[A]",
                                                   " [ b ] tail",
                                                   "[a",
                                                   "[]",
                                                   "[a]b]",
                                                   "[c\0d]"s,
                                                   "\xEF\xBB\xBF[b]",
                                                   "k=1",
                                                   "K = 2 ",
                                                   "k2=\"3\"",
                                                   ";k=4",
                                                   "=5",
                                                   " x ",
                                                   "",
                                                   "\t",
                                                   "k\0z=6"s,
                                                   "[k]=7",
                                                   "x[a]",
                                                   "long=" + std::string(300, 'v'),
                                                   // Names long enough to be indexed, and
                                                   // one byte too short.
                                                   "[abcdef]",
                                                   " [ ABCDEF ] ",
                                                   "[abcde]",
                                                   "keyname=8",
                                                   " KEYNAME = 9",
                                                   "keynam=10",
                                                   "keyname\0z=11"s};
    static const std::vector<std::string> ends = {"\r\n", "\n", "\r", "\r\n", "\r\n"};
    std::string text;
    const int count = Pick(12);
    for (int i = 0; i < count; ++i) {
      text += lines[Pick(lines.size())];
      if (i + 1 < count || Pick(2) == 0) text += ends[Pick(ends.size())];
    }
    return text;
  }

  os::ini::Change Change() {
    static const std::vector<std::string> sections = {"a", "A", "b", "new", "a]b", "c", "ABCDEF"};
    static const std::vector<std::string> keys = {"k", "K2", ";k", "added", "long", "KeyName"};
    static const std::vector<std::string> values = {"v", "1", "\"3\"", "", "w w"};
    os::ini::Change change{sections[Pick(sections.size())], std::nullopt, std::nullopt};
    if (Pick(6) != 0) change.key = keys[Pick(keys.size())];
    if (change.key && Pick(3) != 0) change.text = values[Pick(values.size())];
    return change;
  }

  int Pick(std::size_t n) { return static_cast<int>(random_() % n); }

 private:
  std::mt19937 random_;
};

const std::vector<std::string> kSectionsAsked = {"a",  " A ", "b",      "B",      "c",    "[a",
                                                 "",   "k",   "abcdef", "AbCdEf", "abcde"};
const std::vector<std::string> kKeysAsked = {"k",    "K",       "k2",      ";k",     "",
                                             "long", "x",       "k\0z"s,  "keyname", "KeyName",
                                             "keynam", "keyname\0z"s};

TEST(TextTest, ScanningFindsWhatThePlainRulesFind) {
  Generator generator(20261215);
  for (int round = 0; round < 3000; ++round) {
    const std::string bytes = generator.Text();
    SCOPED_TRACE(::testing::PrintToString(bytes));
    const Reference reference(bytes);
    const IniText text(bytes);
    EXPECT_EQ(ListedSectionNames(text), reference.SectionNames());
    for (const std::string& section : kSectionsAsked) {
      EXPECT_EQ(ScannedKeyNames(text, section), reference.KeyNames(section)) << section;
      // The first look scans the section; the later ones use its index.
      for (int look = 0; look < 3; ++look) {
        for (const std::string& key : kKeysAsked) {
          EXPECT_EQ(ScannedValue(text, section, key), reference.Value(section, key))
              << section << "/" << key << ", look " << look;
        }
      }
    }
  }
}

// A change that names every section makes the write model the whole file: what the partial
// model writes must be exactly what the whole model writes.
TEST(TextTest, ModellingTheChangedSectionsWritesWhatModellingAllWrites) {
  Generator generator(151226);
  for (int round = 0; round < 3000; ++round) {
    const std::string bytes = generator.Text();
    const IniText text(bytes);
    os::ini::Changes changes;
    for (int i = generator.Pick(4); i >= 0; --i) changes.push_back(generator.Change());
    os::ini::Changes whole;
    for (std::string_view name : ListedSectionNames(text)) {
      // Deleting a key no section holds changes nothing but brings the section in.
      whole.push_back({std::string(name), "no such key", std::nullopt});
    }
    whole.insert(whole.end(), changes.begin(), changes.end());
    SCOPED_TRACE(::testing::PrintToString(bytes));
    const auto partial = os::ini::Edited(text, changes.begin(), changes.end());
    EXPECT_EQ(partial, os::ini::Edited(text, whole.begin(), whole.end()));

    // What no change names keeps its bytes: the text before the first section changed.
    if (partial) {
      std::size_t first = bytes.size();
      for (const os::ini::Change& change : changes) {
        for (const os::ini::SectionSpan& copy : text.Copies({change.section})) {
          first = std::min(first, copy.header);
        }
      }
      EXPECT_EQ(partial->substr(0, first), bytes.substr(0, first));
    }
  }
}

}  // namespace
