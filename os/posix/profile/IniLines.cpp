#include "IniLines.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "os/ProfileStorage.h"

namespace os::ini {

namespace {

// The line end that begins at `at` (a CR or LF, or `to`) in a stretch ending at `to`.
std::string_view LineEnd(std::string_view text, std::size_t at, std::size_t to) {
  if (at >= to) return {};
  const bool crLf = text[at] == '\r' && at + 1 < to && text[at + 1] == '\n';
  return text.substr(at, crLf ? 2 : 1);
}

// A C string ends at a zero byte: what lies behind one is out of the reader's sight.
std::string_view CutAtZero(std::string_view text) {
  return text.substr(0, text.find('\0'));
}

}  // namespace

std::string_view Readable(std::string_view raw) {
  return CutAtZero(TrimBlanks(raw));
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\x1A';
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::size_t LineEndFinder::Next(std::size_t from) {
  if (nextCr_ < from) nextCr_ = Find('\r', from);
  if (nextLf_ < from) nextLf_ = Find('\n', from);
  return std::min(nextCr_, nextLf_);
}

std::string_view LineEndFinder::EndAt(std::size_t at) const {
  return LineEnd(text_, at, to_);
}

std::size_t LineEndFinder::Find(char c, std::size_t from) const {
  const void* hit = std::memchr(text_.data() + from, c, to_ - from);
  return hit ? static_cast<const char*>(hit) - text_.data() : to_;
}

std::optional<LineSpan> LineWalker::Next() {
  if (at_ >= to_) return std::nullopt;
  const std::size_t end = ends_.Next(at_);
  LineSpan line{at_, text_.substr(at_, end - at_), ends_.EndAt(end)};
  at_ = end + line.end.size();
  return line;
}

// The LF is looked for first and the CR only before it: in a file of CR LF or LF lines this
// looks at the one line alone.
LineSpan LineAt(std::string_view text, std::size_t from, std::size_t to) {
  const void* lf = std::memchr(text.data() + from, '\n', to - from);
  const std::size_t lineFeed = lf ? static_cast<const char*>(lf) - text.data() : to;
  const void* cr = std::memchr(text.data() + from, '\r', lineFeed - from);
  const std::size_t end = cr ? static_cast<const char*>(cr) - text.data() : lineFeed;
  return {from, text.substr(from, end - from), LineEnd(text, end, to)};
}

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
      line.name = Readable(content.substr(first + 1, close - first - 1));
      return line;
    }
  }
  std::size_t equals = content.find('=', first);
  if (equals == std::string_view::npos) {
    line.kind = LineKind::kText;
    return line;
  }
  line.kind = LineKind::kKey;
  line.name = Readable(content.substr(first, equals - first));
  return line;
}

// The value begins after the first '=' of the line, which follows the name.
std::string_view KeyValue(const Line& key) {
  const std::size_t equals = key.text.find('=', key.name.data() - key.text.data());
  return Readable(key.text.substr(equals + 1));
}

std::string Fold(std::string_view name) {
  return FoldedProfileName(name);
}

NameMatcher::NameMatcher(std::string_view name)
    : folded_(Fold(name)), hash_(std::hash<std::string>{}(folded_)) {}

// Byte by byte, as Fold would fold the name: lookups compare every line of a section this
// way, and most names differ at once.
bool NameMatcher::Matches(std::string_view name) const {
  name = TrimBlanks(name);
  if (name.size() != folded_.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (FoldedProfileByte(name[i]) != folded_[i]) return false;
  }
  return true;
}

}  // namespace os::ini
