#pragma once
#include "SafeIniFiles.h"

// Holds a settings file's lock for one scope, so it is left on every path, before any error
// context is added further out.
class LockEntry {
 public:
  explicit LockEntry(TSafeIniFile& file) : file_(file) { file_.EnterLock(); }
  ~LockEntry() { file_.LeaveLock(); }
  LockEntry(const LockEntry&) = delete;
  LockEntry& operator=(const LockEntry&) = delete;

 private:
  TSafeIniFile& file_;
};
