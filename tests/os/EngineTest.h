#pragma once
// A fresh directory per test and short forms of the two profile calls on one file in it.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "TempDir.h"
#include "Wine.h"
#include "os/ProfileStorage.h"
#include "os/SystemErrors.h"

// Where Wine's profile functions are known to differ from Windows'.
inline constexpr const char* kWineLeavesLastByte =
    "a list cut to fit ends with two zero bytes on Windows; Wine 8 leaves the buffer's last "
    "byte untouched";

// The bytes of a Unicode settings file holding `text`.
inline std::string Utf16File(const std::u16string& text) {
  std::string bytes = "\xFF\xFE";
  for (char16_t unit : text) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

// What one profile read put in the buffer. Bytes the call did not write keep the filler '#',
// so a test sees exactly how far the call wrote.
struct ReadResult {
  std::uint32_t returned = 0;
  std::string buffer;
};

// The outcome of one write: its result, and the last-error code when it failed.
struct WriteResult {
  bool ok = false;
  std::uint32_t error = 0;
};

// The three arguments of a write; null where the call leaves one out.
struct WriteCall {
  const char* section;
  const char* key;
  const char* text;
};

class EngineTest : public ::testing::Test {
 public:
  static ReadResult Call(const char* section, const char* key, const char* defaultText,
                         std::uint32_t size, const std::string& path) {
    ReadResult result{0, std::string(size, '#')};
    result.returned = os::SystemProfile().GetPrivateProfileStringA(
        section, key, defaultText, result.buffer.data(), size, path.c_str());
    return result;
  }
  static WriteResult Write(const char* section, const char* key, const char* text,
                           const std::string& path) {
    os::SetLastError(0);
    bool ok = os::SystemProfile().WritePrivateProfileStringA(section, key, text, path.c_str());
    return {ok, ok ? 0 : os::GetLastError()};
  }

 protected:
  const std::string& Path() const { return path_; }
  void Given(const std::string& bytes) const { WriteFileBytes(path_, bytes); }
  std::string Bytes() const { return ReadFileBytes(path_); }

  ReadResult Call(const char* section, const char* key, const char* defaultText = nullptr,
                  std::uint32_t size = 65535) const {
    return Call(section, key, defaultText, size, path_);
  }

  // The value as the caller sees it: the returned count of bytes.
  std::string Read(const char* section, const char* key, const char* defaultText = "") const {
    ReadResult result = Call(section, key, defaultText);
    return result.buffer.substr(0, result.returned);
  }

  WriteResult Write(const char* section, const char* key, const char* text) const {
    return Write(section, key, text, path_);
  }

  TempDir dir_;
  const std::string path_ = dir_.File("test.ini");
};
