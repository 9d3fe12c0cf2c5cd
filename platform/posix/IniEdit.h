#pragma once
// The change one profile write makes to a file's text. Every change is one splice: a range
// of bytes replaced by new ones, so every line outside that range keeps its bytes exactly.
// Lines written here end with CR LF. A write that would change nothing plans no splice.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "IniDocument.h"

namespace os::ini {

struct Splice {
  std::size_t from = 0;  // first byte replaced
  std::size_t to = 0;    // one past the last byte replaced
  std::string insert;
};

// Names are trimmed and non-empty. The key's line becomes `key=text` under the file's
// spelling of the key; a new key follows the section's last non-blank line; a new section
// goes to the end of the file.
std::optional<Splice> PlanSetValue(const Document& document, std::string_view section,
                                   std::string_view key, std::string_view text);
// The first copy of the key loses its line.
std::optional<Splice> PlanDeleteKey(const Document& document, std::string_view section,
                                    std::string_view key);
// The first copy of the section loses its header and every line up to the next header.
std::optional<Splice> PlanEraseSection(const Document& document, std::string_view section);

std::string ApplySplice(const std::string& text, const Splice& splice);

}  // namespace os::ini
