/*
 * Turns one profile write into at most one splice of the file's text. The planning functions find
 * section and key through the document's index and only compute offsets; ApplySplice then builds
 * the new text. Those offsets count from the document's own text, so a splice fits no other text.
 */
#include "IniEdit.h"

namespace os::ini {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

std::string KeyLine(std::string_view key, std::string_view text) {
  std::string line;
  line.reserve(key.size() + 1 + text.size() + kLineEnd.size());
  line.append(key).append("=").append(text).append(kLineEnd);
  return line;
}

// A last line without a line end must get one before anything can follow it.
std::string_view LineEndBefore(const Line& line) {
  return line.endLength ? "" : kLineEnd;
}

// Where a new key of the section goes: after its last non-blank line, so the blank lines
// that separate it from the next section stay where they are.
std::size_t LastNonBlankLine(const Document& document, const Section& section) {
  std::size_t last = section.end - 1;
  while (last > section.header && document.Lines()[last].kind == LineKind::kBlank) --last;
  return last;
}

Splice AppendSection(const Document& document, std::string_view section, std::string_view key,
                     std::string_view text) {
  std::string insert;
  // An empty document has no last line, and back() on it would be undefined.
  if (!document.Lines().empty()) insert = LineEndBefore(document.Lines().back());
  insert.append("[").append(section).append("]").append(kLineEnd).append(KeyLine(key, text));
  std::size_t end = document.Text().size();
  return {end, end, std::move(insert)};
}

}  // namespace

std::optional<Splice> PlanSetValue(const Document& document, std::string_view section,
                                   std::string_view key, std::string_view text) {
  std::optional<std::size_t> found = document.FindSection(section);
  if (!found) return AppendSection(document, section, key, text);

  if (std::optional<std::size_t> index = document.FindKey(*found, key)) {
    const Line& line = document.Lines()[*index];
    // The stored value is trimmed, so a text with outer blanks never matches and is written again.
    if (line.value == text) return std::nullopt;
    // End() takes in the old line end, so a line that ended in LF alone gets CR LF.
    return Splice{line.begin, line.End(), KeyLine(line.name, text)};
  }
  const Line& last = document.Lines()[LastNonBlankLine(document, document.Sections()[*found])];
  std::string insert(LineEndBefore(last));
  insert += KeyLine(key, text);
  return Splice{last.End(), last.End(), std::move(insert)};
}

std::optional<Splice> PlanDeleteKey(const Document& document, std::string_view section,
                                    std::string_view key) {
  std::optional<std::size_t> found = document.FindSection(section);
  if (!found) return std::nullopt;
  std::optional<std::size_t> index = document.FindKey(*found, key);
  if (!index) return std::nullopt;
  const Line& line = document.Lines()[*index];
  return Splice{line.begin, line.End(), {}};
}

std::optional<Splice> PlanEraseSection(const Document& document, std::string_view section) {
  std::optional<std::size_t> found = document.FindSection(section);
  if (!found) return std::nullopt;
  const Section& erased = document.Sections()[*found];
  const auto& lines = document.Lines();
  // For the last section, end equals lines.size() and names no line, so the range runs to the end
  // of the text.
  std::size_t to = erased.end < lines.size() ? lines[erased.end].begin : document.Text().size();
  return Splice{lines[erased.header].begin, to, {}};
}

std::string ApplySplice(const std::string& text, const Splice& splice) {
  std::string result;
  // Replacing bytes 40 to 52 of 100 with 9 new ones gives 100 - 12 + 9 = 97.
  result.reserve(text.size() - (splice.to - splice.from) + splice.insert.size());
  result.append(text, 0, splice.from).append(splice.insert).append(text, splice.to);
  return result;
}

}  // namespace os::ini
