#pragma once
// The changes profile writes make to a file's text. Every line a change does not touch keeps
// its bytes exactly; lines written here end with CR LF. A write that would change nothing
// changes nothing.

#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "IniText.h"

namespace os::ini {

// One write as it was asked for, with its names trimmed and non-empty.
struct Change {
  std::string section;
  std::optional<std::string> key;   // none: erase the section
  std::optional<std::string> text;  // none: delete the key
};

// A deque: the documents the changes are applied to refer to their texts, which must not move.
using Changes = std::deque<Change>;

// `text` with the changes [first, last) applied in order; none when they change nothing. Only
// the sections they name are modelled; the rest of the text is copied as it stands.
std::optional<std::string> Edited(const IniText& text, Changes::const_iterator first,
                                  Changes::const_iterator last);

}  // namespace os::ini
