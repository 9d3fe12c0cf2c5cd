#pragma once
// An INI file's text split into lines and classified the way the profile functions read
// it, with an index of the names lookups use. The text is kept whole and every line refers
// into it, so a document holding one long value costs little more than the value's bytes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace os::ini {

// Space, tab, vertical tab and form feed: the blanks that surround names and values.
bool IsBlank(char c);
std::string_view TrimBlanks(std::string_view text);

enum class LineKind : std::uint8_t {
  kBlank,    // nothing but blanks
  kText,     // neither a header nor a key: not readable, but part of its section
  kSection,  // a header
  kKey,      // name = value; a name starting with ';' is a comment, found but never listed
};

struct Line {
  std::size_t begin = 0;       // offset of the first byte in the text
  std::size_t length = 0;      // bytes before the line end
  std::uint8_t endLength = 0;  // 0 for a last line without an end, 1 for CR or LF, 2 for CR LF
  LineKind kind = LineKind::kBlank;
  std::string_view name;   // header or key name, trimmed, ending at a zero byte if it holds one
  std::string_view value;  // key lines: the value, trimmed, ending at a zero byte if it holds one

  std::size_t End() const { return begin + length + endLength; }
};

// A section runs from its header line up to the next header (or the end of the file).
struct Section {
  std::size_t header = 0;
  std::size_t end = 0;
};

class Document {
 public:
  explicit Document(std::string text);
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  const std::string& Text() const { return text_; }
  const std::vector<Line>& Lines() const { return lines_; }
  const std::vector<Section>& Sections() const { return sections_; }

  // Names are trimmed and compared ignoring letter case; the first copy of a section and the
  // first copy of a key within it are the ones found.
  std::optional<std::size_t> FindSection(std::string_view name) const;
  std::optional<std::size_t> FindKey(std::size_t section, std::string_view name) const;  // a line

  // The names lists show, in file order: every non-empty header name; the section's key
  // names, duplicates included, without comments and without empty names.
  std::vector<std::string_view> SectionNames() const;
  std::vector<std::string_view> KeyNames(std::size_t section) const;

 private:
  struct KeyId {
    std::size_t section;
    std::string name;
    bool operator==(const KeyId&) const = default;
  };
  struct KeyIdHash {
    std::size_t operator()(const KeyId& id) const;
  };

  void SplitLines();
  void BuildIndex();

  const std::string text_;
  std::vector<Line> lines_;
  std::vector<Section> sections_;
  std::unordered_map<std::string, std::size_t> sectionIndex_;   // folded name -> first copy
  std::unordered_map<KeyId, std::size_t, KeyIdHash> keyIndex_;  // -> line of the first copy
};

}  // namespace os::ini
