#include "IniEdit.h"

namespace os::ini {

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

bool DeleteKey(Document& document, std::string_view section, std::string_view key) {
  std::optional<std::size_t> found = document.FindSection(section);
  if (!found || !document.FindKey(*found, key)) return false;
  document.DeleteKey(*found, key);
  return true;
}

bool EraseSection(Document& document, std::string_view section) {
  std::optional<std::size_t> found = document.FindSection(section);
  if (!found) return false;
  document.EraseSection(*found);
  return true;
}

}  // namespace os::ini
