#include "IniDocument.h"

#include <algorithm>
#include <functional>

namespace os::ini {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

}  // namespace

Document::Document(const IniText& text, const std::vector<std::string_view>& sections)
    : text_(text.Shared()) {
  std::size_t at = 0;
  for (const SectionSpan& span : text.Copies(sections)) {
    AddVerbatim(at, span.header);
    AddLines(span.header, span.end);
    at = span.end;
  }
  AddVerbatim(at, text_->size());
  BuildIndex();
}

// The stretch keeps its last line end apart, so that a line can follow it as it would follow
// that last line.
void Document::AddVerbatim(std::size_t from, std::size_t to) {
  if (from == to) return;
  Line line;
  line.kind = LineKind::kVerbatim;
  const std::string_view bytes = std::string_view(*text_).substr(from, to - from);
  std::size_t endLength = 0;
  if (bytes.ends_with(kLineEnd)) {
    endLength = 2;
  } else if (bytes.ends_with('\n') || bytes.ends_with('\r')) {
    endLength = 1;
  }
  line.text = bytes.substr(0, bytes.size() - endLength);
  line.end = bytes.substr(line.text.size());
  lines_.push_back(line);
}

void Document::AddLines(std::size_t from, std::size_t to) {
  LineWalker walker(*text_, from, to);
  while (std::optional<LineSpan> span = walker.Next()) {
    Line line = Classify(span->content);
    if (line.kind == LineKind::kKey) line.value = KeyValue(line);
    line.end = span->end;
    lines_.push_back(line);
  }
}

// Only the first copy of a section is indexed, and only its keys: later copies and their
// keys stay invisible to lookups, as they are to the system's own profile functions.
void Document::BuildIndex() {
  sections_.clear();
  sectionIndex_.clear();
  keyIndex_.clear();
  for (auto line = lines_.cbegin(); line != lines_.cend(); ++line) {
    if (line->kind != LineKind::kSection && line->kind != LineKind::kVerbatim) continue;
    if (!sections_.empty() && sections_.back().end == lines_.cend()) sections_.back().end = line;
    if (line->kind == LineKind::kSection) sections_.push_back({line, lines_.cend()});
  }
  for (std::size_t s = 0; s < sections_.size(); ++s) {
    std::string_view sectionName = sections_[s].header->name;
    if (sectionName.empty()) continue;
    if (!sectionIndex_.emplace(Fold(sectionName), s).second) continue;
    for (auto line = std::next(sections_[s].header); line != sections_[s].end; ++line) {
      if (line->kind == LineKind::kKey) keyIndex_.emplace(KeyId{s, Fold(line->name)}, line);
    }
  }
}

std::size_t Document::KeyIdHash::operator()(const KeyId& id) const {
  return std::hash<std::string>{}(id.name) * 31 + id.section;
}

std::optional<std::size_t> Document::FindSection(std::string_view name) const {
  auto found = sectionIndex_.find(Fold(name));
  if (found == sectionIndex_.end()) return std::nullopt;
  return found->second;
}

const Line* Document::FindKey(std::size_t section, std::string_view name) const {
  auto found = keyIndex_.find(KeyId{section, Fold(name)});
  if (found == keyIndex_.end()) return nullptr;
  return &*found->second;
}

std::string Document::Text() const {
  std::size_t size = 0;
  for (const Line& line : lines_) {
    size += line.text.size() + line.end.size() + (line.written ? 1 + line.written->size() : 0);
  }
  std::string text;
  text.reserve(size);
  for (const Line& line : lines_) {
    text.append(line.text);
    if (line.written) text.append("=").append(*line.written);
    text.append(line.end);
  }
  return text;
}

Line Document::WrittenKey(std::string_view name, std::string_view text) {
  std::string_view kept = names_.emplace_back(name);
  Line line;
  line.text = kept;
  line.written = text;
  line.end = kLineEnd;
  line.kind = LineKind::kKey;
  line.name = kept;
  line.value = Readable(text);
  return line;
}

void Document::EndLine(Line& line) {
  if (line.end.empty()) line.end = kLineEnd;
}

// The file's spelling of the key stays.
void Document::ReplaceKeyValue(std::size_t section, std::string_view name, std::string_view text) {
  LinePosition& position = keyIndex_.at(KeyId{section, Fold(name)});
  Position line = Mutable(position);
  *line = WrittenKey(line->name, text);
}

// After the section's last non-blank line, so the blank lines that separate it from the next
// section stay where they are.
void Document::InsertKey(std::size_t section, std::string_view name, std::string_view text) {
  const Section& target = sections_[section];
  Position last = Mutable(std::prev(target.end));
  while (last != target.header && last->kind == LineKind::kBlank) --last;
  EndLine(*last);
  LinePosition added = lines_.insert(std::next(last), WrittenKey(name, text));
  keyIndex_.emplace(KeyId{section, Fold(name)}, added);
}

void Document::AppendSection(std::string_view section, std::string_view key,
                             std::string_view text) {
  if (!lines_.empty()) EndLine(lines_.back());
  std::string_view header = names_.emplace_back("[" + std::string(section) + "]");
  Line headerLine = Classify(header);
  headerLine.end = kLineEnd;
  LinePosition added = lines_.insert(lines_.end(), headerLine);
  // A section that ran to the end of the file now ends at the new header (one followed by a
  // verbatim stretch ended there already).
  if (!sections_.empty() && sections_.back().end == lines_.cend()) sections_.back().end = added;
  sections_.push_back({added, lines_.cend()});
  sectionIndex_.emplace(Fold(section), sections_.size() - 1);
  InsertKey(sections_.size() - 1, key, text);
}

// The next copy of the key in the section, if any, is the one found from now on.
void Document::DeleteKey(std::size_t section, std::string_view name) {
  const std::string folded = Fold(name);
  auto found = keyIndex_.find(KeyId{section, folded});
  LinePosition next = lines_.erase(found->second);
  while (next != sections_[section].end &&
         (next->kind != LineKind::kKey || Fold(next->name) != folded)) {
    ++next;
  }
  if (next == sections_[section].end) {
    keyIndex_.erase(found);
  } else {
    found->second = next;
  }
}

// Rare: the index is built anew, since a later copy of the section may now be the first.
void Document::EraseSection(std::size_t section) {
  lines_.erase(sections_[section].header, sections_[section].end);
  BuildIndex();
}

}  // namespace os::ini
