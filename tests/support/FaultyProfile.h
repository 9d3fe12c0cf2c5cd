#pragma once
// Wraps the system's profile storage so a test can make chosen writes fail with a chosen
// error code, and count the calls that reach it. Change groups pass through, so a key write
// made to fail inside one still fails the group, and a group's commit can fail on its own.

#include <cstdint>

#include "os/ProfileStorage.h"

class FaultyProfile : public os::ProfileStorage {
 public:
  enum class Target { KeyWrites, Flushes, SectionErases, Reads, Commits };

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
  void BeginKeyGroup(const char* fileName) override;
  bool CommitKeyGroup(const char* fileName) override;
  void EndKeyGroup(const char* fileName) override;
  bool HasUnflushedChanges(const char* fileName) override;
  bool ReadDenied(const char* fileName) override;

 private:
  static constexpr int kTargets = 5;
  static int Index(Target target) { return static_cast<int>(target); }
  // Counts the call and tells whether it is one of those that must fail.
  bool Fails(Target target);

  int attempts_[kTargets] = {};
  int passesLeft_[kTargets] = {};
  int failuresLeft_[kTargets] = {};
  std::uint32_t codes_[kTargets] = {};
  os::ScopedProfile installed_{*this};
};
