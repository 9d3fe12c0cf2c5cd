#pragma once
// A settings file in a fresh directory, and a look at its keys as the plain profile functions
// store them (without the stored form on top).

#include <gtest/gtest.h>

#include <string>

#include "TempDir.h"
#include "classlib/IniFiles.h"
#include "os/ProfileStorage.h"
#include "settings/SafeIniFiles.h"
#include "settings/StoredForm.h"
#include "settings/UnitSettings.h"

// Our engine replaces the file once for all the keys of a value, and knows when nothing waits
// for a flush; the system's profile functions on Windows write a value key by key and flush
// whenever asked.
#ifdef _WIN32
inline constexpr bool kKeysWrittenOneByOne = true;
#else
inline constexpr bool kKeysWrittenOneByOne = false;
#endif
#define SKIP_WHERE_KEYS_ARE_WRITTEN_ONE_BY_ONE() \
  if (kKeysWrittenOneByOne)                      \
  GTEST_SKIP() << "The system's profile functions write a value key by key"

class SettingsFixture : public ::testing::Test {
 protected:
  // The key's text as the profile functions return it: added quotes removed, tokens kept.
  std::string RawKey(const std::string& section, const std::string& key) {
    TIniFile plain(path);
    return plain.ReadString(section, key, "<absent>");
  }
  void SetRawKey(const std::string& section, const std::string& key, const std::string& text) {
    TIniFile plain(path);
    plain.WriteString(section, key, text);
  }
  std::string FileText() const { return ReadFileBytes(path); }

  // The lines that hold `value` under `key` as the settings object stores it, made here
  // without the profile functions: Wine 8's corrupt values of 32767 bytes or more, and a test
  // of how long values are read and deleted needs only a file that holds one.
  std::string StoredLines(const std::string& key, const std::string& value) {
    TChunkList chunks;
    TSafeIniFile(path).SplitValue(value, chunks);
    const std::string name(os::ProfileName(key));
    std::string lines = name + "=" + chunks[0] + "\r\n";
    if (chunks.Count() < 2) return lines;
    lines += name + CountSuffix + "=" + std::to_string(chunks.Count()) + "\r\n";
    lines += name + HashSuffix + "=" + std::to_string(chunks.FirstChunkHash) + "\r\n";
    for (std::size_t n = 2; n <= chunks.Count(); ++n) {
      lines += name + LineSuffix + std::to_string(n) + "=" + chunks[n - 1] + "\r\n";
    }
    return lines;
  }

  TempDir dir;
  std::string path = dir.File("test.ini");
};

// Puts the unit-wide settings back after a test that changes them.
class UnitSettingsGuard {
 public:
  ~UnitSettingsGuard() {
    WriteRetryWindowMs = windowMs_;
    DefaultPlainMode = plain_;
    VerifyHash = verifyHash_;
  }

 private:
  std::int64_t windowMs_ = WriteRetryWindowMs;
  bool plain_ = DefaultPlainMode;
  bool verifyHash_ = VerifyHash;
};
