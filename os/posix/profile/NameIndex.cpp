#include "NameIndex.h"

#include <algorithm>

namespace os::ini {

// Reserved for the most entries the stretch can hold: what is never filled costs address
// space, not memory, and the index is never copied while it grows.
NameIndex::NameIndex(std::size_t bytes, std::size_t shortest) : shortest_(shortest) {
  entries_.reserve(bytes / shortest + 1);
}

void NameIndex::Offer(std::string_view name, std::size_t position) {
  if (name.size() < shortest_) return;
  entries_.push_back({static_cast<std::uint32_t>(NameMatcher(name).Hash()),
                      static_cast<std::uint32_t>(position)});
}

void NameIndex::Seal() { std::sort(entries_.begin(), entries_.end()); }

}  // namespace os::ini
