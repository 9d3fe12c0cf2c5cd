#pragma once
// The change one profile write makes to a file's document. Every line the change does not
// touch keeps its bytes exactly; lines written here end with CR LF. Each returns whether the
// document changed: a write that would change nothing changes nothing.

#include <string_view>

#include "IniDocument.h"

namespace os::ini {

// Names are trimmed and non-empty; `text` must outlive the document. The key's line becomes
// `key=text` under the file's spelling of the key; a new key follows the section's last
// non-blank line; a new section goes to the end of the file.
bool SetValue(Document& document, std::string_view section, std::string_view key,
              std::string_view text);
// The first copy of the key loses its line.
bool DeleteKey(Document& document, std::string_view section, std::string_view key);
// The first copy of the section loses its header and every line up to the next header.
bool EraseSection(Document& document, std::string_view section);

}  // namespace os::ini
