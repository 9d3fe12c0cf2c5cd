/*
 * Keeps long values in one process-wide cache behind a mutex. The first offer of a value records
 * only where it was read; a second offer from the same place and stamp stores the value, and
 * lookups then return copies. Forgetting a file clears it from both lists.
 */
#include "LongValueCache.h"

#include <algorithm>
#include <list>
#include <mutex>

namespace {

constexpr std::size_t kKeptValues = 8;
constexpr std::size_t kKeptBytes = std::size_t{32} << 20;
// Values read once, remembered without their content.
constexpr std::size_t kRemembered = 16;

bool operator==(const LongValueKey& a, const LongValueKey& b) {
  return a.stamp == b.stamp && a.hashVerified == b.hashVerified && a.key == b.key &&
         a.section == b.section && a.file == b.file;
}

struct Kept {
  LongValueKey where;
  std::string value;
};

// The most recently used first.
struct Cache {
  std::mutex mutex;
  std::list<Kept> values;
  // The sum of the sizes in `values`, keys not counted; whatever adds or removes a value must
  // adjust it.
  std::size_t bytes = 0;
  std::list<LongValueKey> readOnce;  // the most recent first
};

// Whether `where` was read before; remembers it when it was not.
bool ReadBefore(Cache& cache, const LongValueKey& where) {
  auto& once = cache.readOnce;
  if (auto seen = std::ranges::find_if(once, [&](const auto& read) { return read == where; });
      seen != once.end()) {
    // The entry is used up here, so a value evicted later needs two reads again before it is kept.
    once.erase(seen);
    return true;
  }
  once.push_front(where);
  if (once.size() > kRemembered) once.pop_back();
  return false;
}

// Lets go of the kept values `drop` picks.
template <class Drop>
void DropKept(Cache& cache, Drop drop) {
  cache.values.remove_if([&](const Kept& kept) {
    const bool dropped = drop(kept.where);
    if (dropped) cache.bytes -= kept.value.size();
    return dropped;
  });
}

Cache& TheCache() {
  static Cache cache;
  return cache;
}

}  // namespace

std::optional<std::string> KeptLongValue(const LongValueKey& where) {
  Cache& cache = TheCache();
  std::lock_guard guard(cache.mutex);
  for (auto kept = cache.values.begin(); kept != cache.values.end(); ++kept) {
    if (kept->where == where) {
      // Relinks the node without copying it; `kept` stays valid for the next line.
      cache.values.splice(cache.values.begin(), cache.values, kept);
      return kept->value;
    }
  }
  return std::nullopt;
}

void ForgetLongValues(const std::string& file) {
  Cache& cache = TheCache();
  std::lock_guard guard(cache.mutex);
  DropKept(cache, [&](const LongValueKey& kept) { return kept.file == file; });
  cache.readOnce.remove_if([&](const LongValueKey& once) { return once.file == file; });
}

void KeepLongValue(const LongValueKey& where, const std::string& value) {
  // A larger value would push out all the others and then itself in the loop below.
  if (value.size() > kKeptBytes) return;
  Cache& cache = TheCache();
  std::lock_guard guard(cache.mutex);
  if (!ReadBefore(cache, where)) return;
  // What was kept of the same key from another text is out of date.
  DropKept(cache, [&](const LongValueKey& kept) {
    // Stamp and `hashVerified` are left out, so a key has at most one kept value, whichever way it
    // was read.
    return kept.key == where.key && kept.section == where.section && kept.file == where.file;
  });
  cache.values.push_front({where, value});
  cache.bytes += value.size();
  // The new value stands in front and fits alone, so it survives: 15 MiB added to one of 20 MiB
  // makes 35, over the limit of 32, and the older goes.
  while (cache.values.size() > kKeptValues || cache.bytes > kKeptBytes) {
    cache.bytes -= cache.values.back().value.size();
    cache.values.pop_back();
  }
}
