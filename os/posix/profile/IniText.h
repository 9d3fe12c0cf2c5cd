#pragma once
// A settings file's text as the profile reads find their way in it: by scanning the bytes,
// without a model of the whole file. The text is kept whole and shared; what the lookups
// learn is kept beside it, small next to the text: where the headers are, and the keys of a
// section once a second lookup shows it is read again and again.
//
// The rules are the profile functions': names are trimmed and compared ignoring letter case;
// the first copy of a section and the first copy of a key within it are the ones found; the
// lines before the first header belong to no section.

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace os::ini {

// One section in the text: its header line and name, from where its lines begin, and where
// the next header (of any name) or the text ends.
struct SectionSpan {
  std::size_t header = 0;
  std::size_t body = 0;
  std::size_t end = 0;
  std::string_view name;  // trimmed, ending at a zero byte if it holds one
};

class IniText {
 public:
  explicit IniText(std::string text);
  IniText(const IniText&) = delete;
  IniText& operator=(const IniText&) = delete;

  std::string_view View() const { return *text_; }
  const std::shared_ptr<const std::string>& Shared() const { return text_; }

  std::optional<SectionSpan> FindSection(std::string_view name) const;
  // The value of the section's first copy of the key, trimmed and ending at a zero byte.
  std::optional<std::string_view> FindValue(const SectionSpan& section, std::string_view key) const;

  // The names lists show, in file order: every non-empty header name; the section's key
  // names, duplicates included, without comments and without empty names.
  std::vector<std::string_view> SectionNames() const;
  std::vector<std::string_view> KeyNames(const SectionSpan& section) const;

  // Every copy of the section, in file order: what a write that changes it must see.
  std::vector<SectionSpan> Copies(std::string_view name) const;

 private:
  // A name's folded hash and where it stands: a header's ordinal, a key line's offset.
  struct NamedLine {
    std::size_t hash;
    std::size_t position;
    bool operator<(const NamedLine& other) const;
  };
  // The header lines, in file order, and those with a name ordered by (hash, place).
  struct Headers {
    std::vector<std::size_t> offsets;
    std::vector<NamedLine> byName;
  };

  const Headers& AllHeaders() const;
  SectionSpan SpanOf(std::size_t ordinal) const;
  // Gives `visit` the copies of the section in file order, while it returns true.
  template <typename Visit>
  void ForEachCopy(std::string_view name, Visit visit) const;
  // The section's key lines ordered by (hash, place), once it has been looked in before.
  const std::vector<NamedLine>* KeyTable(const SectionSpan& section) const;

  std::shared_ptr<const std::string> text_;
  mutable std::once_flag headersFound_;
  mutable Headers headers_;
  mutable std::mutex keyTablesMutex_;
  // By the header's offset; none: looked in once, and not indexed yet.
  mutable std::unordered_map<std::size_t, std::optional<std::vector<NamedLine>>> keyTables_;
};

}  // namespace os::ini
