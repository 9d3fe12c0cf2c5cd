#pragma once
// Long values this process put together from their keys, kept with the stamp of the file's
// text they came from: reading one again while the file is unchanged costs a copy of it, not
// a walk of its keys. The kept values are few and bounded in size.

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
void KeepLongValue(const LongValueKey& where, const std::string& value);
// Lets go of what was kept of the file's values: a write makes it out of date, and it should
// not take memory while the write needs it.
void ForgetLongValues(const std::string& file);
