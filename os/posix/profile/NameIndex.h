#pragma once
// Where names stand in a text, found by their folded hash. An entry takes eight bytes, and
// only names whose lines are at least that long are indexed: so an index never outgrows the
// text it stands for, however the file is made (a file of nothing but "[a]" or "a=" lines
// would otherwise cost several times its size). Shorter names are found by scanning.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "IniLines.h"

namespace os::ini {

class NameIndex {
 public:
  // Indexes the names of at least `shortest` bytes that `each(offer)` offers, calling
  // offer(name, position) for each line in text order. It is called twice, to count the
  // names and to take them, so that the index takes no more room than its entries.
  template <typename Each>
  NameIndex(std::size_t shortest, Each each);

  // The positions of lines whose name may be `name`, in text order, while `visit` returns
  // true.
  template <typename Visit>
  void ForEachCandidate(const NameMatcher& name, Visit visit) const;

 private:
  struct Entry {
    std::uint32_t hash;
    std::uint32_t position;
    bool operator<(const Entry& other) const {
      return hash != other.hash ? hash < other.hash : position < other.position;
    }
  };

  std::vector<Entry> entries_;
};

template <typename Each>
NameIndex::NameIndex(std::size_t shortest, Each each) {
  std::size_t count = 0;
  each([&](std::string_view name, std::size_t) { count += name.size() >= shortest; });
  entries_.reserve(count);
  each([&](std::string_view name, std::size_t position) {
    if (name.size() < shortest) return;
    entries_.push_back({static_cast<std::uint32_t>(NameMatcher(name).Hash()),
                        static_cast<std::uint32_t>(position)});
  });
  std::sort(entries_.begin(), entries_.end());
}

template <typename Visit>
void NameIndex::ForEachCandidate(const NameMatcher& name, Visit visit) const {
  const Entry first{static_cast<std::uint32_t>(name.Hash()), 0};
  for (auto it = std::lower_bound(entries_.begin(), entries_.end(), first);
       it != entries_.end() && it->hash == first.hash; ++it) {
    if (!visit(std::size_t{it->position})) return;
  }
}

}  // namespace os::ini
