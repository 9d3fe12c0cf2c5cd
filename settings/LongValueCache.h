#pragma once
// Long values this process put together from their keys, kept with the stamp of the file's
// text they came from: reading one again while the file is unchanged costs a copy of it, not
// a walk of its keys. The kept values are few and bounded in size. A value is kept from its
// second read of one text on: keeping costs a copy as large as the value, which a value read
// once would make for nothing.

#include <cstdint>
#include <optional>
#include <string>

struct LongValueKey {
  std::string file;
  std::string section;  // names as the profile functions compare them
  std::string key;
  bool hashVerified;  // whether the read checked the first chunk's hash
  std::uint64_t stamp;
};

std::optional<std::string> KeptLongValue(const LongValueKey& where);
// Keeps `value`, read at `where`, when it is the second read of it from that text.
void KeepLongValue(const LongValueKey& where, const std::string& value);
// Lets go of what was kept of the file's values: a write makes it out of date, and it should
// not take memory while the write needs it.
void ForgetLongValues(const std::string& file);
