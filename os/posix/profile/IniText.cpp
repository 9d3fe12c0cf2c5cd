#include "IniText.h"

#include <algorithm>
#include <cstring>

#include "IniLines.h"

namespace os::ini {

namespace {

// The lines of `text` whose first non-blank byte is '[', found by looking for '[' alone: a
// header's line begins with blanks at most before it. `visit` gets each such line.
template <typename Visit>
void ForEachBracketLine(std::string_view text, Visit visit) {
  LineEndFinder ends(text, 0, text.size());
  std::size_t at = 0;
  while (const void* hit = std::memchr(text.data() + at, '[', text.size() - at)) {
    const std::size_t bracket = static_cast<const char*>(hit) - text.data();
    std::size_t start = bracket;
    while (start > 0 && IsBlank(text[start - 1])) --start;
    const std::size_t end = ends.Next(bracket);
    if (start == 0 || text[start - 1] == '\r' || text[start - 1] == '\n') {
      visit(start, text.substr(start, end - start));
    }
    at = end;  // another '[' on the line cannot begin it
  }
}

}  // namespace

bool IniText::NamedLine::operator<(const NamedLine& other) const {
  return hash != other.hash ? hash < other.hash : position < other.position;
}

IniText::IniText(std::string text) : text_(std::make_shared<const std::string>(std::move(text))) {}

const IniText::Headers& IniText::AllHeaders() const {
  std::call_once(headersFound_, [&] {
    ForEachBracketLine(*text_, [&](std::size_t start, std::string_view content) {
      const Line line = Classify(content);
      if (line.kind != LineKind::kSection) return;
      if (!line.name.empty()) {
        headers_.byName.push_back({NameMatcher(line.name).Hash(), headers_.offsets.size()});
      }
      headers_.offsets.push_back(start);
    });
    std::sort(headers_.byName.begin(), headers_.byName.end());
  });
  return headers_;
}

SectionSpan IniText::SpanOf(std::size_t ordinal) const {
  const std::vector<std::size_t>& offsets = AllHeaders().offsets;
  SectionSpan span;
  span.header = offsets[ordinal];
  span.end = ordinal + 1 < offsets.size() ? offsets[ordinal + 1] : text_->size();
  const LineSpan header = LineAt(*text_, span.header, span.end);
  span.body = span.header + header.content.size() + header.end.size();
  span.name = Classify(header.content).name;
  return span;
}

template <typename Visit>
void IniText::ForEachCopy(std::string_view name, Visit visit) const {
  NameMatcher matcher(name);
  if (matcher.Folded().empty()) return;
  const Headers& headers = AllHeaders();
  const NamedLine first{matcher.Hash(), 0};
  for (auto it = std::lower_bound(headers.byName.begin(), headers.byName.end(), first);
       it != headers.byName.end() && it->hash == first.hash; ++it) {
    const SectionSpan span = SpanOf(it->position);
    if (matcher.Matches(span.name) && !visit(span)) return;
  }
}

std::vector<SectionSpan> IniText::Copies(std::string_view name) const {
  std::vector<SectionSpan> copies;
  ForEachCopy(name, [&](const SectionSpan& copy) {
    copies.push_back(copy);
    return true;
  });
  return copies;
}

std::optional<SectionSpan> IniText::FindSection(std::string_view name) const {
  std::optional<SectionSpan> found;
  ForEachCopy(name, [&](const SectionSpan& copy) {
    found = copy;
    return false;
  });
  return found;
}

// A section looked in once is scanned; from the second look on, its keys are indexed. A
// process that reads one key pays for no index, one that reads a value of many line keys
// pays for one pass.
const std::vector<IniText::NamedLine>* IniText::KeyTable(const SectionSpan& section) const {
  std::lock_guard guard(keyTablesMutex_);
  auto [entry, firstLook] = keyTables_.try_emplace(section.header);
  if (firstLook) return nullptr;
  if (!entry->second) {
    std::vector<NamedLine> keys;
    LineWalker lines(*text_, section.body, section.end);
    while (std::optional<LineSpan> line = lines.Next()) {
      const Line classified = Classify(line->content);
      if (classified.kind == LineKind::kKey) {
        keys.push_back({NameMatcher(classified.name).Hash(), line->begin});
      }
    }
    std::sort(keys.begin(), keys.end());
    entry->second = std::move(keys);
  }
  return &*entry->second;
}

std::optional<std::string_view> IniText::FindValue(const SectionSpan& section,
                                                   std::string_view key) const {
  NameMatcher matcher(key);
  auto valueIfMatches = [&](std::string_view content) -> std::optional<std::string_view> {
    const Line line = Classify(content);
    if (line.kind != LineKind::kKey || !matcher.Matches(line.name)) return std::nullopt;
    return KeyValue(line);
  };
  if (const std::vector<NamedLine>* keys = KeyTable(section)) {
    const NamedLine first{matcher.Hash(), 0};
    for (auto it = std::lower_bound(keys->begin(), keys->end(), first);
         it != keys->end() && it->hash == first.hash; ++it) {
      if (auto value = valueIfMatches(LineAt(*text_, it->position, section.end).content)) {
        return value;
      }
    }
    return std::nullopt;
  }
  LineWalker lines(*text_, section.body, section.end);
  while (std::optional<LineSpan> line = lines.Next()) {
    if (auto value = valueIfMatches(line->content)) return value;
  }
  return std::nullopt;
}

std::vector<std::string_view> IniText::SectionNames() const {
  const std::vector<std::size_t>& offsets = AllHeaders().offsets;
  std::vector<std::string_view> names;
  for (std::size_t ordinal = 0; ordinal < offsets.size(); ++ordinal) {
    const std::string_view name = SpanOf(ordinal).name;
    if (!name.empty()) names.push_back(name);
  }
  return names;
}

// An empty name would end the zero-separated list early and hide every name after it.
std::vector<std::string_view> IniText::KeyNames(const SectionSpan& section) const {
  std::vector<std::string_view> names;
  LineWalker lines(*text_, section.body, section.end);
  while (std::optional<LineSpan> line = lines.Next()) {
    const Line classified = Classify(line->content);
    if (classified.kind == LineKind::kKey && !classified.name.empty() &&
        classified.name.front() != ';') {
      names.push_back(classified.name);
    }
  }
  return names;
}

}  // namespace os::ini
