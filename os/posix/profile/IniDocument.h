#pragma once
// The part of a settings file that a write changes, as lines that can be changed key by key
// (IniEdit.h): every copy of the sections the write names. The rest of the file stays bytes,
// passed over in stretches of one verbatim line each, so a change costs the lines of its
// sections, never the lines of the file. The lines refer into the file's text, which is
// shared, not copied; a changed line refers to the text it was given instead of copying it,
// and the lines are a list, so a value of many long chunks is set in linear time.

#include <cstddef>
#include <deque>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "IniLines.h"
#include "IniText.h"

namespace os::ini {

using Lines = std::list<Line>;
using LinePosition = Lines::const_iterator;

// A section runs from its header line up to the next header, or the next verbatim stretch,
// or the end of the file.
struct Section {
  LinePosition header;
  LinePosition end;
};

class Document {
 public:
  // The model of `text` in which every copy of the sections named (and nothing else) is lines.
  Document(const IniText& text, const std::vector<std::string_view>& sections);
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  const Lines& AllLines() const { return lines_; }
  const std::vector<Section>& Sections() const { return sections_; }

  // Among the sections modelled: the first copy of a section, and the first copy of a key
  // within it, are the ones found.
  std::optional<std::size_t> FindSection(std::string_view name) const;
  const Line* FindKey(std::size_t section, std::string_view name) const;

  // The document's text, changes included, in one piece.
  std::string Text() const;

  // The changes of IniEdit.h. `text` must outlive the document.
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

  void AddVerbatim(std::size_t from, std::size_t to);
  void AddLines(std::size_t from, std::size_t to);
  void BuildIndex();
  // The changeable position of a line the index found (erasing nothing converts it).
  Position Mutable(LinePosition position) { return lines_.erase(position, position); }
  // A key line `name=text` written here; `name` is kept by the document.
  Line WrittenKey(std::string_view name, std::string_view text);
  // The line's end, given one when it has none (a last line) so that a line can follow it.
  void EndLine(Line& line);

  std::shared_ptr<const std::string> text_;
  std::deque<std::string> names_;  // names and headers written here; they never move
  Lines lines_;
  std::vector<Section> sections_;
  std::unordered_map<std::string, std::size_t> sectionIndex_;    // folded name -> first copy
  std::unordered_map<KeyId, LinePosition, KeyIdHash> keyIndex_;  // -> the first copy's line
};

}  // namespace os::ini
