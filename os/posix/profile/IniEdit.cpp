#include "IniEdit.h"

#include <vector>

#include "IniDocument.h"

namespace os::ini {

namespace {

// A key's line becomes `key=text` under the file's spelling of the key; a new key follows the
// section's last non-blank line; a new section goes to the end of the file.
bool SetValue(Document& document, std::string_view section, std::string_view key,
              std::string_view text) {
  std::optional<std::size_t> found = document.FindSection(section);
  if (!found) {
    document.AppendSection(section, key, text);
  } else if (const Line* line = document.FindKey(*found, key)) {
    if (line->value == text) return false;
    document.ReplaceKeyValue(*found, key, text);
  } else {
    document.InsertKey(*found, key, text);
  }
  return true;
}

// The first copy of the key loses its line.
bool DeleteKey(Document& document, std::string_view section, std::string_view key) {
  std::optional<std::size_t> found = document.FindSection(section);
  if (!found || !document.FindKey(*found, key)) return false;
  document.DeleteKey(*found, key);
  return true;
}

// The first copy of the section loses its header and every line up to the next header.
bool EraseSection(Document& document, std::string_view section) {
  std::optional<std::size_t> found = document.FindSection(section);
  if (!found) return false;
  document.EraseSection(*found);
  return true;
}

bool Apply(Document& document, const Change& change) {
  if (!change.key) return EraseSection(document, change.section);
  if (!change.text) return DeleteKey(document, change.section, *change.key);
  return SetValue(document, change.section, *change.key, *change.text);
}

}  // namespace

std::optional<std::string> Edited(const IniText& text, Changes::const_iterator first,
                                  Changes::const_iterator last) {
  std::vector<std::string_view> sections;
  for (auto change = first; change != last; ++change) sections.push_back(change->section);
  Document document(text, sections);
  bool changed = false;
  for (auto change = first; change != last; ++change) changed |= Apply(document, *change);
  if (!changed) return std::nullopt;
  return document.Text();
}

}  // namespace os::ini
