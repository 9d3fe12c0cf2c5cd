#include "IniDocument.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "CodePage.h"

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

Line Classify(std::string_view text, std::size_t begin, std::size_t length) {
  Line line;
  line.begin = begin;
  line.length = length;
  std::string_view content = text.substr(begin, length);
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

}  // namespace

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

Document::Document(std::string text) : text_(std::move(text)) {
  SplitLines();
  BuildIndex();
}

// CR LF, LF alone and CR alone each end a line; the last line needs no end.
void Document::SplitLines() {
  LineEndFinder finder(text_);
  std::size_t begin = 0;
  while (begin < text_.size()) {
    std::size_t end = finder.Next(begin);
    Line line = Classify(text_, begin, end - begin);
    if (end < text_.size()) {
      line.endLength =
          (text_[end] == '\r' && end + 1 < text_.size() && text_[end + 1] == '\n') ? 2 : 1;
    }
    begin = line.End();
    if (line.kind == LineKind::kSection) {
      if (!sections_.empty()) sections_.back().end = lines_.size();
      sections_.push_back({.header = lines_.size()});
    }
    lines_.push_back(line);
  }
  if (!sections_.empty()) sections_.back().end = lines_.size();
}

// Only the first copy of a section is indexed, and only its keys: later copies and their
// keys stay invisible to lookups, as they are to the system's own profile functions.
void Document::BuildIndex() {
  for (std::size_t s = 0; s < sections_.size(); ++s) {
    std::string_view sectionName = lines_[sections_[s].header].name;
    if (sectionName.empty()) continue;
    if (!sectionIndex_.emplace(Fold(sectionName), s).second) continue;
    for (std::size_t i = sections_[s].header + 1; i < sections_[s].end; ++i) {
      if (lines_[i].kind == LineKind::kKey) keyIndex_.emplace(KeyId{s, Fold(lines_[i].name)}, i);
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

std::optional<std::size_t> Document::FindKey(std::size_t section, std::string_view name) const {
  auto found = keyIndex_.find(KeyId{section, Fold(name)});
  if (found == keyIndex_.end()) return std::nullopt;
  return found->second;
}

std::vector<std::string_view> Document::SectionNames() const {
  std::vector<std::string_view> names;
  for (const Section& section : sections_) {
    std::string_view name = lines_[section.header].name;
    if (!name.empty()) names.push_back(name);
  }
  return names;
}

// An empty name would end the zero-separated list early and hide every name after it.
std::vector<std::string_view> Document::KeyNames(std::size_t section) const {
  std::vector<std::string_view> names;
  for (std::size_t i = sections_[section].header + 1; i < sections_[section].end; ++i) {
    const Line& line = lines_[i];
    if (line.kind == LineKind::kKey && !line.name.empty() && line.name.front() != ';') {
      names.push_back(line.name);
    }
  }
  return names;
}

}  // namespace os::ini
