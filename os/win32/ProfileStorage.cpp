// The system's private-profile functions, passed straight through: null arguments stay null
// and sizes go as given, so the calls above this seam meet exactly what Windows does.
#include "os/ProfileStorage.h"

#include <windows.h>

namespace os {

namespace {

class Win32Profile final : public ProfileStorage {
 public:
  std::uint32_t GetPrivateProfileStringA(const char* section, const char* key,
                                         const char* defaultText, char* buffer, std::uint32_t size,
                                         const char* fileName) override {
    return ::GetPrivateProfileStringA(section, key, defaultText, buffer, size, fileName);
  }

  bool WritePrivateProfileStringA(const char* section, const char* key, const char* text,
                                  const char* fileName) override {
    return ::WritePrivateProfileStringA(section, key, text, fileName) != FALSE;
  }
};

}  // namespace

ProfileStorage& SystemProfile() {
  static Win32Profile profile;
  return profile;
}

}  // namespace os
