/*
 * Keeps a separate countdown for each kind of profile call and asks it before passing a call on to
 * os::SystemProfile(). FailNext loads the countdown, Fails spends it call by call, and the
 * overrides choose which kind a call belongs to. A call made to fail stops here with the last
 * error set, so the storage behind it stays as it was.
 */
#include "FaultyProfile.h"

#include <string>

#include "classlib/Exceptions.h"
#include "os/SystemErrors.h"

// Replaces an earlier plan for the same kind and leaves the attempt count alone. With times 2 and
// passing 1, the first call goes through, the next two fail and the fourth goes through again.
void FaultyProfile::FailNext(Target target, std::uint32_t code, int times, int passing) {
  passesLeft_[Index(target)] = passing;
  failuresLeft_[Index(target)] = times;
  codes_[Index(target)] = code;
}

bool FaultyProfile::Fails(Target target) {
  const int i = Index(target);
  ++attempts_[i];
  if (passesLeft_[i] > 0) {
    --passesLeft_[i];
    return false;
  }
  // A negative count is never decremented, so those failures go on until FailNext is called again.
  if (failuresLeft_[i] == 0) return false;
  if (failuresLeft_[i] > 0) --failuresLeft_[i];
  os::SetLastError(codes_[i]);
  return true;
}

std::uint32_t FaultyProfile::GetPrivateProfileStringA(const char* section, const char* key,
                                                      const char* defaultText, char* buffer,
                                                      std::uint32_t size, const char* fileName) {
  // The profile functions have no failure result for a read; a read that fails outright
  // can only come back as an error.
  if (Fails(Target::Reads)) throw Exception(std::string("Unable to read ") + fileName);
  return os::SystemProfile().GetPrivateProfileStringA(section, key, defaultText, buffer, size,
                                                      fileName);
}

bool FaultyProfile::WritePrivateProfileStringA(const char* section, const char* key,
                                               const char* text, const char* fileName) {
  // The section is tested first, so a call with section and key both null counts as a flush, not
  // as a section erase.
  const Target target = !section ? Target::Flushes : !key ? Target::SectionErases
                                                          : Target::KeyWrites;
  if (target == Target::KeyWrites && !text) {
    // Deletions are never examined by the layers above; let them through.
    return os::SystemProfile().WritePrivateProfileStringA(section, key, text, fileName);
  }
  if (Fails(target)) return false;
  return os::SystemProfile().WritePrivateProfileStringA(section, key, text, fileName);
}

void FaultyProfile::BeginKeyGroup(const char* fileName) {
  os::SystemProfile().BeginKeyGroup(fileName);
}

bool FaultyProfile::CommitKeyGroup(const char* fileName) {
  // A commit made to fail never reaches the real storage; EndKeyGroup still passes through to
  // close the group.
  if (Fails(Target::Commits)) return false;
  return os::SystemProfile().CommitKeyGroup(fileName);
}

void FaultyProfile::EndKeyGroup(const char* fileName) {
  os::SystemProfile().EndKeyGroup(fileName);
}

bool FaultyProfile::HasUnflushedChanges(const char* fileName) {
  return os::SystemProfile().HasUnflushedChanges(fileName);
}

bool FaultyProfile::ReadDenied(const char* fileName) {
  return os::SystemProfile().ReadDenied(fileName);
}
