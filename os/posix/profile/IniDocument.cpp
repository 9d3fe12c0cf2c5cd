#include "IniDocument.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "os/CodePage.h"

namespace os::ini {

namespace {

// A C string ends at a zero byte: what lies behind one is out of the reader's sight.
std::string_view CutAtZero(std::string_view text) {
  return text.substr(0, text.find('\0'));
}

std::string_view NameOrValue(std::string_view raw) {
  return CutAtZero(TrimBlanks(raw));
}

std::string Fold(std::string_view name) {
  return LowerCase(std::string(TrimBlanks(name)));
}

// Finds line ends with memchr, remembering where the next CR and the next LF lie, so a file
// of a few huge lines is scanned at memory speed.
class LineEndFinder {
 public:
  explicit LineEndFinder(std::string_view text)
      : text_(text), nextCr_(Find('\r', 0)), nextLf_(Find('\n', 0)) {}

  // The offset of the first CR or LF at or after `from`, or the text's size when none.
  std::size_t Next(std::size_t from) {
    if (nextCr_ < from) nextCr_ = Find('\r', from);
    if (nextLf_ < from) nextLf_ = Find('\n', from);
    return std::min(nextCr_, nextLf_);
  }

 private:
  std::size_t Find(char c, std::size_t from) const {
    const void* hit = std::memchr(text_.data() + from, c, text_.size() - from);
    return hit ? static_cast<const char*>(hit) - text_.data() : text_.size();
  }

  std::string_view text_;
  std::size_t nextCr_;
  std::size_t nextLf_;
};

Line Classify(std::string_view content) {
  Line line;
  line.text = content;
  std::size_t first = 0;
  while (first < content.size() && IsBlank(content[first])) ++first;
  if (first == content.size()) return line;  // blank

  // A header's name runs to the last ']' of the line; a '[' without one is no header.
  if (content[first] == '[') {
    std::size_t close = content.rfind(']');
    if (close != std::string_view::npos) {
      line.kind = LineKind::kSection;
      line.name = NameOrValue(content.substr(first + 1, close - first - 1));
      return line;
    }
  }
  std::size_t equals = content.find('=', first);
  if (equals == std::string_view::npos) {
    line.kind = LineKind::kText;
    return line;
  }
  line.kind = LineKind::kKey;
  line.name = NameOrValue(content.substr(first, equals - first));
  line.value = NameOrValue(content.substr(equals + 1));
  return line;
}

constexpr std::string_view kLineEnd = "\r\n";

}  // namespace

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

Document::Document(std::string text)
    : text_(std::make_shared<const std::string>(std::move(text))),
      names_(std::make_shared<std::deque<std::string>>()) {
  SplitLines();
  BuildIndex();
}

Document::Document(const Document& other)
    : text_(other.text_), names_(other.names_), lines_(other.lines_) {
  BuildIndex();
}

// CR LF, LF alone and CR alone each end a line; the last line needs no end.
void Document::SplitLines() {
  const std::string_view text = *text_;
  LineEndFinder finder(text);
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t end = finder.Next(begin);
    Line line = Classify(text.substr(begin, end - begin));
    if (end < text.size()) {
      line.end =
          text.substr(end, text[end] == '\r' && text.substr(end + 1).starts_with('\n') ? 2 : 1);
    }
    begin = end + line.end.size();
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
    if (line->kind != LineKind::kSection) continue;
    if (!sections_.empty()) sections_.back().end = line;
    sections_.push_back({line, lines_.cend()});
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

std::vector<std::string_view> Document::SectionNames() const {
  std::vector<std::string_view> names;
  for (const Section& section : sections_) {
    if (!section.header->name.empty()) names.push_back(section.header->name);
  }
  return names;
}

// An empty name would end the zero-separated list early and hide every name after it.
std::vector<std::string_view> Document::KeyNames(std::size_t section) const {
  std::vector<std::string_view> names;
  for (auto line = std::next(sections_[section].header); line != sections_[section].end; ++line) {
    if (line->kind == LineKind::kKey && !line->name.empty() && line->name.front() != ';') {
      names.push_back(line->name);
    }
  }
  return names;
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
  std::string_view kept = names_->emplace_back(name);
  Line line;
  line.text = kept;
  line.written = text;
  line.end = kLineEnd;
  line.kind = LineKind::kKey;
  line.name = kept;
  line.value = NameOrValue(text);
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
  std::string_view header = names_->emplace_back("[" + std::string(section) + "]");
  Line headerLine = Classify(header);
  headerLine.end = kLineEnd;
  LinePosition added = lines_.insert(lines_.end(), headerLine);
  if (!sections_.empty()) sections_.back().end = added;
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
