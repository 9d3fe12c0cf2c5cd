#pragma once
// An INI file's text split into lines and classified the way the profile functions read
// it, with an index of the names lookups use. The lines refer into the text, which is kept
// whole and shared, so a document holding one long value costs little more than the value's
// bytes, and a copy to change costs the lines alone.
//
// A document can be changed key by key (IniEdit.h). A changed line refers to the text it was
// given instead of copying it, and the lines are a list, so each change costs the lines of
// its section, never the bytes of the file: a value of many long chunks is set in linear time.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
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
  // The bytes before the line end: `text`, or for a key line written here, `text` (the
  // name), '=' and `written` (the value as given).
  std::string_view text;
  std::optional<std::string_view> written;
  std::string_view end;  // "", or the CR, LF or CR LF that ends the line
  LineKind kind = LineKind::kBlank;
  std::string_view name;   // header or key name, trimmed, ending at a zero byte if it holds one
  std::string_view value;  // key lines: the value, trimmed, ending at a zero byte if it holds one
};

using Lines = std::list<Line>;
using LinePosition = Lines::const_iterator;

// A section runs from its header line up to the next header (or the end of the file).
struct Section {
  LinePosition header;
  LinePosition end;
};

class Document {
 public:
  explicit Document(std::string text);
  // A copy to change: it shares the text, and the texts the original's changes refer to.
  Document(const Document& other);
  Document& operator=(const Document&) = delete;

  const Lines& AllLines() const { return lines_; }
  const std::vector<Section>& Sections() const { return sections_; }

  // Names are trimmed and compared ignoring letter case; the first copy of a section and the
  // first copy of a key within it are the ones found.
  std::optional<std::size_t> FindSection(std::string_view name) const;
  const Line* FindKey(std::size_t section, std::string_view name) const;

  // The names lists show, in file order: every non-empty header name; the section's key
  // names, duplicates included, without comments and without empty names.
  std::vector<std::string_view> SectionNames() const;
  std::vector<std::string_view> KeyNames(std::size_t section) const;

  // The document's text, changes included, in one piece.
  std::string Text() const;

  // The changes of IniEdit.h. `text` must outlive the document (and its copies).
  void ReplaceKeyValue(std::size_t section, std::string_view name, std::string_view text);
  void InsertKey(std::size_t section, std::string_view name, std::string_view text);
  void AppendSection(std::string_view section, std::string_view key, std::string_view text);
  void DeleteKey(std::size_t section, std::string_view name);
  void EraseSection(std::size_t section);

 private:
  struct KeyId {
    std::size_t section;
    std::string name;
    bool operator==(const KeyId&) const = default;
  };
  struct KeyIdHash {
    std::size_t operator()(const KeyId& id) const;
  };
  using Position = Lines::iterator;

  void SplitLines();
  void BuildIndex();
  // The changeable position of a line the index found (erasing nothing converts it).
  Position Mutable(LinePosition position) { return lines_.erase(position, position); }
  // A key line `name=text` written here; `name` is kept by the document.
  Line WrittenKey(std::string_view name, std::string_view text);
  // The line's end, given one when it has none (a last line) so that a line can follow it.
  void EndLine(Line& line);

  std::shared_ptr<const std::string> text_;
  // The names and headers of lines written here, shared with copies whose lines refer to
  // them; it only grows, and its strings never move.
  std::shared_ptr<std::deque<std::string>> names_;
  Lines lines_;
  std::vector<Section> sections_;
  std::unordered_map<std::string, std::size_t> sectionIndex_;    // folded name -> first copy
  std::unordered_map<KeyId, LinePosition, KeyIdHash> keyIndex_;  // -> the first copy's line
};

}  // namespace os::ini
