#include "NameChecks.h"

#include <string_view>

#include "Messages.h"
#include "classlib/Exceptions.h"
#include "os/ProfileStorage.h"

namespace {

// The reason a name of either kind cannot be stored, or null.
const char* CommonFault(std::string_view name, bool isKey) {
  if (name.find_first_of(std::string_view("\r\n", 2)) != std::string_view::npos) {
    return isKey ? messages::kKeyNameHoldsLineBreak : messages::kSectionNameHoldsLineBreak;
  }
  if (name.find('\0') != std::string_view::npos) {
    return isKey ? messages::kKeyNameHoldsZeroByte : messages::kSectionNameHoldsZeroByte;
  }
  if (!os::ProfileName(name).empty()) return nullptr;
  return isKey ? messages::kKeyNameBlank : messages::kSectionNameBlank;
}

const char* KeyFault(std::string_view key) {
  if (const char* fault = CommonFault(key, true)) return fault;
  if (key.find('=') != std::string_view::npos) return messages::kKeyNameHoldsEquals;
  // The file holds the name without the blanks the profile functions take off.
  const char first = os::ProfileName(key).front();
  if (first == '[') return messages::kKeyNameStartsWithBracket;
  if (first == ';') return messages::kKeyNameStartsWithSemicolon;
  return nullptr;
}

// The name as the message shows it: a line break spelled out, so the message stays one line.
std::string Shown(std::string_view name) {
  std::string shown = "\"";
  for (char c : name) {
    if (c == '\r') {
      shown += "\\r";
    } else if (c == '\n') {
      shown += "\\n";
    } else if (c == '\0') {
      shown += "\\0";
    } else {
      shown += c;
    }
  }
  return shown + "\"";
}

}  // namespace

void CheckStorableNames(const std::string& section, const std::string& key,
                        const std::string& filePath) {
  if (section.empty()) throw EIniFileException(messages::kSectionNameMissing + filePath);
  if (key.empty()) throw EIniFileException(messages::kKeyNameMissing + filePath);
  if (const char* fault = CommonFault(section, false)) {
    throw EIniFileException(fault + (": " + Shown(section)) + messages::kFileNameFollows +
                            filePath);
  }
  if (const char* fault = KeyFault(key)) {
    throw EIniFileException(fault + (": " + Shown(key)) + messages::kFileNameFollows + filePath);
  }
}
