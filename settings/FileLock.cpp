// Placeholder until the machine-wide lock lands: no lock object, so every object works
// unserialised and the lock steps do nothing.
#include "SafeIniFiles.h"

std::string BuildLockName(const std::string& prefix, const std::string& filePath) {
  return prefix + filePath;
}

os::LockHandle CreateFileLock(const std::string&) { return nullptr; }

void TSafeIniFile::EnterLock() {}
void TSafeIniFile::LeaveLock() {}
void TSafeIniFile::CloseLockHandle() { FLockHandle = nullptr; }
