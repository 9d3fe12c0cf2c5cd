#pragma once
// Wraps the system's profile storage so a test can make chosen writes fail with a chosen
// error code, and count the calls that reach it.

#include <cstdint>

#include "ProfileStorage.h"

class FaultyProfile : public os::ProfileStorage {
 public:
  enum class Target { KeyWrites, Flushes, SectionErases, Reads };

  // After `passing` more calls of that kind succeed, the next `times` fail with `code`
  // (times < 0: every one). A failing read raises Exception, since the profile functions
  // cannot report one.
  void FailNext(Target target, std::uint32_t code, int times = 1, int passing = 0);

  int Attempts(Target target) const { return attempts_[Index(target)]; }

  std::uint32_t GetPrivateProfileStringA(const char* section, const char* key,
                                         const char* defaultText, char* buffer,
                                         std::uint32_t size, const char* fileName) override;
  bool WritePrivateProfileStringA(const char* section, const char* key, const char* text,
                                  const char* fileName) override;

 private:
  static int Index(Target target) { return static_cast<int>(target); }
  // Counts the call and tells whether it is one of those that must fail.
  bool Fails(Target target);

  int attempts_[4] = {};
  int passesLeft_[4] = {};
  int failuresLeft_[4] = {};
  std::uint32_t codes_[4] = {};
  os::ScopedProfile installed_{*this};
};
