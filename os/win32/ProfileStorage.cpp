// The system's private-profile functions, passed straight through: null arguments stay null
// and sizes go as given, so the calls above this seam meet exactly what Windows does, except
// where Wine is known to do otherwise than our engine and what Windows does is not
// established, or is a crash (profile-behaviour.md): the result of a flush, the blanks around
// the names a write or a key list is given, names of blanks, a quoted or blank default, and a
// key deleted from a later copy of its section. There the calls do what the Linux engine
// does, so that both builds agree.
#include "os/ProfileStorage.h"

#include <windows.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

namespace os {

namespace {

// Space, tab, vertical tab and form feed, and, as Wine shows, the DOS end-of-file mark.
bool IsNameBlank(char c) {
  return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\x1A';
}

// The name as the file stores it.
std::optional<std::string> StoredName(const char* name) {
  if (!name) return std::nullopt;
  return std::string(ProfileName(name));
}

// A name of blanks is a name no line of the file can have: the system would take it for the
// lines before the first section, or crash (profile-behaviour.md, item 39).
bool IsBlankName(const char* name) {
  return name && ProfileName(name).empty();
}

// Whether the system's lookup finds the key: a key it finds reads the same whatever the
// default, an absent one as the default. Two bytes of each reading tell them apart.
bool Finds(const char* section, const char* key, const char* fileName) {
  char zero[2], one[2];
  return ::GetPrivateProfileStringA(section, key, "0", zero, sizeof zero, fileName) !=
             ::GetPrivateProfileStringA(section, key, "1", one, sizeof one, fileName) ||
         zero[0] != '0' || one[0] != '1';
}

// The default as the engine gives it back: its trailing spaces cut, nothing else. Wine also
// takes a pair of quotes off it and leaves one blank of a default of spaces.
std::string_view OwnDefault(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// Whether the system may give back another text than OwnDefault for this default.
bool SystemAltersDefault(std::string_view text) {
  const std::string_view own = OwnDefault(text);
  return (own.empty() && !text.empty()) || (own.size() >= 2 && own.front() == own.back() &&
                                            (own.front() == '"' || own.front() == '\''));
}

std::uint32_t CopyDefault(std::string_view text, char* buffer, std::uint32_t size) {
  const auto length = static_cast<std::uint32_t>(std::min<std::size_t>(text.size(), size - 1));
  std::copy_n(text.data(), length, buffer);
  buffer[length] = '\0';
  return length;
}

// The file the profile functions use for `fileName`: a name without a folder is one in the
// Windows directory.
std::string ProfilePath(const char* fileName) {
  const std::string name = fileName ? fileName : "";
  if (name.find_first_of("\\/") != std::string::npos) return name;
  char directory[MAX_PATH];
  const UINT length = ::GetWindowsDirectoryA(directory, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return name;
  return std::string(directory, length) + "\\" + name;
}

class Win32Profile final : public ProfileStorage {
 public:
  std::uint32_t GetPrivateProfileStringA(const char* section, const char* key,
                                         const char* defaultText, char* buffer, std::uint32_t size,
                                         const char* fileName) override {
    if (section && !key) {
      // Wine 8 finds a section by the name as given when it lists its keys, and by the name
      // without its blanks for every other call.
      const std::string sectionName(ProfileName(section));
      return ::GetPrivateProfileStringA(sectionName.c_str(), key, defaultText, buffer, size,
                                        fileName);
    }
    if (section && key && size > 0 && defaultText && SystemAltersDefault(defaultText) &&
        !Finds(section, key, fileName)) {
      return CopyDefault(OwnDefault(defaultText), buffer, size);
    }
    return ::GetPrivateProfileStringA(section, key, defaultText, buffer, size, fileName);
  }

  bool WritePrivateProfileStringA(const char* section, const char* key, const char* text,
                                  const char* fileName) override {
    // Wine 8 takes the blanks off the names it reads and sets, but deletes a key or erases a
    // section only when it is named without them: the names go as the file stores them.
    const std::optional<std::string> sectionName = StoredName(section), keyName = StoredName(key);
    if (IsBlankName(section) || IsBlankName(key)) {
      ::SetLastError(ERROR_INVALID_PARAMETER);
      return false;
    }
    // Wine 8 deletes a key from a later copy of its section when the first copy has none,
    // where every read and write sees the first copy alone: only a key found is deleted.
    if (section && key && !text && !Finds(section, key, fileName)) return true;
    const bool done =
        ::WritePrivateProfileStringA(sectionName ? sectionName->c_str() : nullptr,
                                     keyName ? keyName->c_str() : nullptr, text, fileName) != FALSE;
    // A flush returns FALSE whatever becomes of it: the system flushes only its cache of
    // files mapped to the registry, and every other change reached the file as it was made.
    // A flush that would always fail would make every write with automatic flushing fail.
    const bool flush = !section && !key && !text;
    return done || flush;
  }

  bool ReadDenied(const char* fileName) override {
    const HANDLE file = ::CreateFileA(ProfilePath(fileName).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return ::GetLastError() == ERROR_ACCESS_DENIED;
    ::CloseHandle(file);
    return false;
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
