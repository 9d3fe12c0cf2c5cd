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
  // For a stretch of `bytes` bytes, whose lines are indexed when their names are at least
  // `shortest` bytes long.
  NameIndex(std::size_t bytes, std::size_t shortest);

  bool Covers(const NameMatcher& name) const { return name.Folded().size() >= shortest_; }
  // Offers a name at a position; kept when it is long enough. Positions come in order.
  void Offer(std::string_view name, std::size_t position);
  void Seal();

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

  std::size_t shortest_;
  std::vector<Entry> entries_;
};

template <typename Visit>
void NameIndex::ForEachCandidate(const NameMatcher& name, Visit visit) const {
  const Entry first{static_cast<std::uint32_t>(name.Hash()), 0};
  for (auto it = std::lower_bound(entries_.begin(), entries_.end(), first);
       it != entries_.end() && it->hash == first.hash; ++it) {
    if (!visit(std::size_t{it->position})) return;
  }
}

}  // namespace os::ini
