#pragma once
// How the profile functions see a settings file's text: where its lines end, what kind each
// line is, and when two names are the same. The reads that scan the text and the model that
// a write changes both follow these rules, so both see the same file.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace os::ini {

// Space, tab, vertical tab, form feed and the DOS end-of-file mark (0x1A, which old editors
// leave at a file's end): the blanks that surround names and values, as Windows' profile
// functions take them.
bool IsBlank(char c);
std::string_view TrimBlanks(std::string_view text);

enum class LineKind : std::uint8_t {
  kBlank,     // nothing but blanks
  kText,      // neither a header nor a key: not readable, but part of its section
  kSection,   // a header
  kKey,       // name = value; a name starting with ';' is a comment, found but never listed
  kVerbatim,  // a stretch of lines a write leaves as they are, passed over whole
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

// One line of a text: where it begins, its bytes before the line end, and the end.
struct LineSpan {
  std::size_t begin = 0;
  std::string_view content;
  std::string_view end;
};

// Finds line ends in a stretch of text with memchr, remembering where the next CR and the
// next LF lie, so a stretch of a few huge lines is scanned at memory speed. CR LF, LF alone
// and CR alone each end a line.
class LineEndFinder {
 public:
  // For text[from, to).
  LineEndFinder(std::string_view text, std::size_t from, std::size_t to)
      : text_(text), to_(to), nextCr_(Find('\r', from)), nextLf_(Find('\n', from)) {}
  // The first CR or LF at or after `from`, or the stretch's end; `from` never goes back.
  std::size_t Next(std::size_t from);
  // The line end that begins at `at` (a CR or LF found by Next, or the stretch's end).
  std::string_view EndAt(std::size_t at) const;

 private:
  std::size_t Find(char c, std::size_t from) const;

  std::string_view text_;
  std::size_t to_;
  std::size_t nextCr_;
  std::size_t nextLf_;
};

// Walks the lines of text[from, to), a stretch that begins at a line's start and ends at
// one's end, in order. The last line needs no end.
class LineWalker {
 public:
  LineWalker(std::string_view text, std::size_t from, std::size_t to)
      : text_(text), at_(from), to_(to), ends_(text, from, to) {}
  explicit LineWalker(std::string_view text) : LineWalker(text, 0, text.size()) {}

  // The next line; none past the stretch's end.
  std::optional<LineSpan> Next();

 private:
  std::string_view text_;
  std::size_t at_;
  std::size_t to_;
  LineEndFinder ends_;
};

// The one line that begins at `from` in the stretch text[from, to).
LineSpan LineAt(std::string_view text, std::size_t from, std::size_t to);

// The content's kind and name; a key's value is left to KeyValue, which costs a look at all
// of it.
Line Classify(std::string_view content);
std::string_view KeyValue(const Line& key);
// A name or a value as readers see it: trimmed, and ending at a zero byte if it holds one.
std::string_view Readable(std::string_view raw);

// A name as lookups compare it: os::FoldedProfileName (blanks trimmed, ASCII letters in
// lower case). A file's text may be in any code page, so no other byte counts as a letter.
std::string Fold(std::string_view name);

// A name looked up: its folded form, the hash indexes file it under, and whether a stored
// name is the same. Only names of the same length can be: the others cost no folding.
class NameMatcher {
 public:
  explicit NameMatcher(std::string_view name);
  const std::string& Folded() const { return folded_; }
  std::size_t Hash() const { return hash_; }
  bool Matches(std::string_view name) const;

 private:
  std::string folded_;
  std::size_t hash_;
};

}  // namespace os::ini
