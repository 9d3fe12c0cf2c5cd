// The lock that serialises whole operations on one settings file across threads, processes,
// accounts and sessions: its name comes from the file's path, and every object for that path,
// spelt up to letter case and the characters a lock name may not hold, reaches the same lock.
#include "FileLock.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "ErrorContext.h"
#include "SafeIniFiles.h"
#include "UnitSettings.h"
#include "classlib/Exceptions.h"
#include "os/CodePage.h"
#include "os/NamedLock.h"
#include "os/SystemErrors.h"

namespace {

constexpr std::string_view kGlobalNamespace = "Global\\";
// The characters a lock name may not hold; each becomes '_'.
constexpr std::string_view kReservedCharacters = "\"*/:<>?\\|";

// A run of backslashes stands for one separator, so C:\\cnf.ini and C:\cnf.ini share a lock.
void CollapseBackslashes(std::string& name) {
  auto doubled = [](char a, char b) { return a == '\\' && b == '\\'; };
  name.erase(std::unique(name.begin(), name.end(), doubled), name.end());
}

void ReplaceReservedCharacters(std::string& name) {
  // A table, so that each character costs one look-up: every settings object builds its name.
  static constexpr auto reserved = [] {
    std::array<bool, 256> table{};
    for (char c : kReservedCharacters) table[static_cast<unsigned char>(c)] = true;
    return table;
  }();
  for (char& c : name) {
    if (reserved[static_cast<unsigned char>(c)]) c = '_';
  }
}

[[noreturn]] void RaiseLockError(std::string_view what) {
  throw Exception(std::string(what) + os::SystemErrorText(os::GetLastError()));
}

}  // namespace

std::string BuildLockName(const std::string& prefix, const std::string& filePath) {
  std::string name = prefix + filePath;
  os::CharLowerBuffA(name.data() + prefix.size(), static_cast<std::uint32_t>(filePath.size()));
  CollapseBackslashes(name);
  ReplaceReservedCharacters(name);
  return name;
}

os::LockHandle CreateFileLock(const std::string& lockName) {
  os::NamedLocks& locks = os::Locks();
  const std::unique_ptr<os::LockSecurity> security = locks.InitializeLockSecurity();
  if (!security) RaiseLockError("Error InitializeSecurityDescriptor: ");
  if (!locks.AllowWaitAndReleaseOnly(*security))
    RaiseLockError("Error SetSecurityDescriptorDacl: ");
  // The machine-wide name first, so that every session shares the lock; the session's own
  // namespace only when that is refused.
  os::LockHandle lock = locks.CreateNamedLock(std::string(kGlobalNamespace) + lockName, *security);
  if (!lock) lock = locks.CreateNamedLock(lockName, *security);
  // Where other accounts keep the lock from being made, the file is never used without it.
  if (!lock && (RaiseOnLockFailure || locks.TakenByOthers(os::GetLastError()))) {
    RaiseLockError("Error CreateMutex: ");
  }
  return lock;
}

// The outcomes of waiting, releasing and closing are not examined: a settings file without a
// lock of its own, or with a lock that fails, goes on unserialised rather than failing; but
// never because other accounts keep the lock from being had.
void TSafeIniFile::EnterLock() {
  if (!FLockHandle) return;
  if (os::Locks().WaitForLock(FLockHandle)) {
    ++FEntered;
  } else if (os::Locks().TakenByOthers(os::GetLastError())) {
    RaiseLockError("Error WaitForSingleObject: ");
  }
}

void TSafeIniFile::LeaveLock() {
  TryLeaveLock();
}

bool TSafeIniFile::TryEnterLock(std::uint32_t timeoutMs) {
  return WithContext("TSafeIniFile.EnterLock", [&] {
    // The lock that could not be made when the object was is tried again, and if it still
    // cannot be, the reason is the system's of now.
    if (!FLockHandle) FLockHandle = CreateFileLock(BuildLockName(LockNamePrefix, FilePath));
    if (!FLockHandle) RaiseLockError("Error CreateMutex: ");
    using Wait = os::NamedLocks::Wait;
    const Wait wait = timeoutMs == kWaitWithoutLimit
                          ? (os::Locks().WaitForLock(FLockHandle) ? Wait::kTaken : Wait::kFailed)
                          : os::Locks().WaitForLockWithin(FLockHandle, timeoutMs);
    if (wait == Wait::kFailed) RaiseLockError("Error WaitForSingleObject: ");
    if (wait == Wait::kTimedOut) return false;
    ++FEntered;
    return true;
  });
}

bool TSafeIniFile::TryLeaveLock() {
  // The system refuses a release by a thread that does not own the lock.
  if (FEntered == 0 || !os::Locks().ReleaseLock(FLockHandle)) return false;
  --FEntered;
  return true;
}

// Entries left over are given up: nobody can leave them once the object has gone.
void TSafeIniFile::CloseLockHandle() {
  while (TryLeaveLock()) {
  }
  if (FLockHandle) os::Locks().CloseLock(FLockHandle);
  FLockHandle = nullptr;
}
