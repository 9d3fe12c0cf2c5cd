#pragma once
// What the stored form of long values is made of inside the unit: the list of chunks that
// TSafeIniFile::SplitValue makes and WriteStoredValue writes, and the hash that ties the
// chunks of one value together.

#include <cstdint>
#include <string_view>

#include "classlib/Strings.h"

std::int32_t TextHash(std::string_view text);

// The chunks of one value in stored form, and the hash of the first chunk before quoting
// (set only when there are two or more chunks).
class TChunkList : public TStringList {
 public:
  std::int32_t FirstChunkHash = 0;
};
