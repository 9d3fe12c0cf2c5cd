#pragma once
// A settings file's text as the profile reads find their way in it: by scanning the bytes,
// without a model of the whole file. The text is kept whole and shared; what the lookups
// learn is kept beside it, never larger than the text: where the headers of long names are,
// the keys of a section once a second lookup shows it is read again and again, and what was
// already found.
//
// The rules are the profile functions': names are trimmed and compared ignoring letter case;
// the first copy of a section and the first copy of a key within it are the ones found; the
// lines before the first header belong to no section.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "NameIndex.h"

namespace os::ini {

// One section in the text: its header line and name, from where its lines begin, and where
// the next header (of any name) or the text ends.
struct SectionSpan {
  std::size_t header = 0;
  std::size_t body = 0;
  std::size_t end = 0;
  std::string_view name;  // trimmed, ending at a zero byte if it holds one
};

// Gets names one by one while it returns true.
using NameVisitor = std::function<bool(std::string_view)>;

class IniText {
 public:
  explicit IniText(std::string text);
  IniText(const IniText&) = delete;
  IniText& operator=(const IniText&) = delete;

  std::string_view View() const { return *text_; }
  // Unique among the texts of the process.
  std::uint64_t Stamp() const { return stamp_; }
  std::shared_ptr<const std::string> Shared() const { return text_; }
  // Takes the text's storage, when nothing else holds it, for the file's next text to be read
  // into: memory already in use costs no page faults, and a large text is not given back to the
  // system only to be asked for again. Empty when the storage is shared. For a text about to be
  // dropped: what it found is no longer true of it.
  std::string TakeStorage();

  std::optional<SectionSpan> FindSection(std::string_view name) const;
  // The value of the section's first copy of the key, trimmed and ending at a zero byte.
  std::optional<std::string_view> FindValue(const SectionSpan& section, std::string_view key) const;

  // The names lists show, in file order: every non-empty header name; the section's key
  // names, duplicates included, without comments and without empty names.
  void ForEachSectionName(const NameVisitor& visit) const;
  void ForEachKeyName(const SectionSpan& section, const NameVisitor& visit) const;

  // Every copy of the named sections, in file order: what a write that changes them must see.
  std::vector<SectionSpan> Copies(const std::vector<std::string_view>& names) const;

 private:
  // What lookups learned of one section.
  struct Section {
    bool lookedIn = false;
    std::optional<NameIndex> keys;  // from the second lookup of a name the index covers on
    // Values of names too short for the index, by folded name; none: not there.
    std::unordered_map<std::string, std::optional<std::string_view>> found;
  };

  SectionSpan SpanAt(std::size_t header) const;
  std::optional<std::size_t> FirstHeader(const NameMatcher& name) const;
  std::optional<std::string_view> ScanForValue(const SectionSpan& section,
                                               const NameMatcher& key) const;
  std::optional<std::string_view> IndexedValue(const SectionSpan& section, Section& learned,
                                               const NameMatcher& key) const;

  std::shared_ptr<std::string> text_;
  std::uint64_t stamp_;
  // Offsets beyond 32 bits do not fit an index entry; such a text is only scanned.
  bool indexable_;
  mutable std::mutex mutex_;
  mutable std::optional<NameIndex> headers_;
  // By folded name; none: no such section.
  mutable std::unordered_map<std::string, std::optional<SectionSpan>> sectionsFound_;
  // By the header's offset.
  mutable std::unordered_map<std::size_t, Section> sections_;
};

}  // namespace os::ini
