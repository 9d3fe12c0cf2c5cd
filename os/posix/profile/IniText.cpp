#include "IniText.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <limits>
#include <set>
#include <utility>

#include "IniLines.h"

namespace os::ini {

namespace {

// An entry of an index is eight bytes: a header "[" NAME "]" is that long from six bytes of
// name on, a key line NAME "=" from seven.
constexpr std::size_t kShortestIndexedSection = 6;
constexpr std::size_t kShortestIndexedKey = 7;

// The headers of text[from, ...) in order, found by looking for '[' alone: a header's line
// begins with blanks at most before it. `visit` gets each header's offset and line while it
// returns true.
template <typename Visit>
void ForEachHeader(std::string_view text, std::size_t from, Visit visit) {
  LineEndFinder ends(text, from, text.size());
  std::size_t at = from;
  while (const void* hit = std::memchr(text.data() + at, '[', text.size() - at)) {
    const std::size_t bracket = static_cast<const char*>(hit) - text.data();
    std::size_t start = bracket;
    while (start > 0 && IsBlank(text[start - 1])) --start;
    const std::size_t end = ends.Next(bracket);
    if (start == 0 || text[start - 1] == '\r' || text[start - 1] == '\n') {
      const Line line = Classify(text.substr(start, end - start));
      if (line.kind == LineKind::kSection && !visit(start, line)) return;
    }
    at = end;  // another '[' on the line cannot begin it
  }
}

std::uint64_t NextStamp() {
  static std::atomic<std::uint64_t> last{0};
  return ++last;
}

}  // namespace

IniText::IniText(std::string text)
    : text_(std::make_shared<std::string>(std::move(text))),
      stamp_(NextStamp()),
      indexable_(text_->size() <= std::numeric_limits<std::uint32_t>::max()) {}

std::string IniText::TakeStorage() {
  return text_.use_count() == 1 ? std::exchange(*text_, std::string()) : std::string();
}

SectionSpan IniText::SpanAt(std::size_t header) const {
  SectionSpan span;
  span.header = header;
  const LineSpan line = LineAt(*text_, header, text_->size());
  span.body = header + line.content.size() + line.end.size();
  span.name = Classify(line.content).name;
  span.end = text_->size();
  ForEachHeader(*text_, span.body, [&](std::size_t next, const Line&) {
    span.end = next;
    return false;
  });
  return span;
}

std::optional<std::size_t> IniText::FirstHeader(const NameMatcher& name) const {
  std::optional<std::size_t> first;
  if (indexable_ && name.Folded().size() >= kShortestIndexedSection) {
    if (!headers_) {
      headers_.emplace(kShortestIndexedSection, [&](const auto& offer) {
        ForEachHeader(*text_, 0, [&](std::size_t at, const Line& line) {
          offer(line.name, at);
          return true;
        });
      });
    }
    headers_->ForEachCandidate(name, [&](std::size_t at) {
      if (name.Matches(Classify(LineAt(*text_, at, text_->size()).content).name)) first = at;
      return !first;
    });
    return first;
  }
  ForEachHeader(*text_, 0, [&](std::size_t at, const Line& line) {
    if (name.Matches(line.name)) first = at;
    return !first;
  });
  return first;
}

std::optional<SectionSpan> IniText::FindSection(std::string_view name) const {
  const NameMatcher matcher(name);
  if (matcher.Folded().empty()) return std::nullopt;
  std::lock_guard guard(mutex_);
  auto [found, firstLook] = sectionsFound_.try_emplace(matcher.Folded());
  if (firstLook) {
    if (std::optional<std::size_t> header = FirstHeader(matcher)) found->second = SpanAt(*header);
  }
  return found->second;
}

std::optional<std::string_view> IniText::ScanForValue(const SectionSpan& section,
                                                      const NameMatcher& key) const {
  LineWalker lines(*text_, section.body, section.end);
  while (std::optional<LineSpan> line = lines.Next()) {
    const Line classified = Classify(line->content);
    if (classified.kind == LineKind::kKey && key.Matches(classified.name)) {
      return KeyValue(classified);
    }
  }
  return std::nullopt;
}

std::optional<std::string_view> IniText::IndexedValue(const SectionSpan& section,
                                                      Section& learned,
                                                      const NameMatcher& key) const {
  if (!learned.keys) {
    learned.keys.emplace(kShortestIndexedKey, [&](const auto& offer) {
      LineWalker lines(*text_, section.body, section.end);
      while (std::optional<LineSpan> line = lines.Next()) {
        const Line classified = Classify(line->content);
        if (classified.kind == LineKind::kKey) offer(classified.name, line->begin);
      }
    });
  }
  std::optional<std::string_view> value;
  learned.keys->ForEachCandidate(key, [&](std::size_t at) {
    const Line line = Classify(LineAt(*text_, at, section.end).content);
    if (key.Matches(line.name)) value = KeyValue(line);
    return !value;
  });
  return value;
}

// A section looked in once is scanned; from the second look on, its keys of long names are
// indexed, and a short name's value is kept once found. A process that reads one key pays
// for no index, one that reads a value of many line keys pays for one pass.
std::optional<std::string_view> IniText::FindValue(const SectionSpan& section,
                                                   std::string_view key) const {
  const NameMatcher matcher(key);
  std::lock_guard guard(mutex_);
  Section& learned = sections_[section.header];
  if (!indexable_ || matcher.Folded().size() < kShortestIndexedKey) {
    auto [found, firstLook] = learned.found.try_emplace(matcher.Folded());
    if (firstLook) found->second = ScanForValue(section, matcher);
    return found->second;
  }
  if (!learned.lookedIn) {
    learned.lookedIn = true;
    return ScanForValue(section, matcher);
  }
  return IndexedValue(section, learned, matcher);
}

void IniText::ForEachSectionName(const NameVisitor& visit) const {
  ForEachHeader(*text_, 0, [&](std::size_t, const Line& line) {
    return line.name.empty() || visit(line.name);
  });
}

// An empty name would end the zero-separated list early and hide every name after it.
void IniText::ForEachKeyName(const SectionSpan& section, const NameVisitor& visit) const {
  LineWalker lines(*text_, section.body, section.end);
  while (std::optional<LineSpan> line = lines.Next()) {
    const Line classified = Classify(line->content);
    if (classified.kind == LineKind::kKey && !classified.name.empty() &&
        classified.name.front() != ';' && !visit(classified.name)) {
      return;
    }
  }
}

std::vector<SectionSpan> IniText::Copies(const std::vector<std::string_view>& names) const {
  std::set<std::string> wanted;
  for (std::string_view name : names) {
    if (std::string folded = Fold(name); !folded.empty()) wanted.insert(std::move(folded));
  }
  std::vector<SectionSpan> copies;
  if (wanted.empty()) return copies;
  // Each copy ends where the next header begins, whatever its name.
  std::optional<SectionSpan> open;
  ForEachHeader(*text_, 0, [&](std::size_t at, const Line& line) {
    if (open) {
      open->end = at;
      copies.push_back(*open);
      open.reset();
    }
    if (wanted.contains(Fold(line.name))) {
      open = SectionSpan{at, at + line.text.size(), 0, line.name};
      open->body += LineAt(*text_, at, text_->size()).end.size();
    }
    return true;
  });
  if (open) {
    open->end = text_->size();
    copies.push_back(*open);
  }
  return copies;
}

}  // namespace os::ini
