// The system's private-profile functions, passed straight through: null arguments stay null
// and sizes go as given, so the calls above this seam meet exactly what Windows does, except
// for the result of a flush and the blanks around the names a write is given.
#include "os/ProfileStorage.h"

#include <windows.h>

#include <optional>
#include <string>

namespace os {

namespace {

// Space, tab, vertical tab and form feed, and, as Wine shows, the DOS end-of-file mark.
bool IsNameBlank(char c) {
  return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\x1A';
}

// The name as the file stores it; one that would be left empty goes as it is.
std::optional<std::string> StoredName(const char* name) {
  if (!name) return std::nullopt;
  const std::string_view stored = ProfileName(name);
  return std::string(stored.empty() ? name : stored);
}

class Win32Profile final : public ProfileStorage {
 public:
  std::uint32_t GetPrivateProfileStringA(const char* section, const char* key,
                                         const char* defaultText, char* buffer, std::uint32_t size,
                                         const char* fileName) override {
    return ::GetPrivateProfileStringA(section, key, defaultText, buffer, size, fileName);
  }

  bool WritePrivateProfileStringA(const char* section, const char* key, const char* text,
                                  const char* fileName) override {
    // Wine 8 takes the blanks off the names it reads and sets, but deletes a key or erases a
    // section only when it is named without them: the names go as the file stores them.
    const std::optional<std::string> sectionName = StoredName(section), keyName = StoredName(key);
    const bool done =
        ::WritePrivateProfileStringA(sectionName ? sectionName->c_str() : nullptr,
                                     keyName ? keyName->c_str() : nullptr, text, fileName) != FALSE;
    // A flush returns FALSE whatever becomes of it: the system flushes only its cache of
    // files mapped to the registry, and every other change reached the file as it was made.
    // A flush that would always fail would make every write with automatic flushing fail.
    const bool flush = !section && !key && !text;
    return done || flush;
  }
};

}  // namespace

std::string_view ProfileName(std::string_view name) {
  while (!name.empty() && IsNameBlank(name.front())) name.remove_prefix(1);
  while (!name.empty() && IsNameBlank(name.back())) name.remove_suffix(1);
  return name;
}

ProfileStorage& SystemProfile() {
  static Win32Profile profile;
  return profile;
}

}  // namespace os
