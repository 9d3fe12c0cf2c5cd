// The settings-file object: argument checks, the lock around every operation, and the
// error context each operation adds to what fails inside it.
#include "SafeIniFiles.h"

#include "ErrorContext.h"
#include "FileLock.h"
#include "KeyGroup.h"
#include "LockEntry.h"
#include "Messages.h"
#include "NameChecks.h"
#include "StoredForm.h"
#include "UnitSettings.h"
#include "WriteRetry.h"
#include "classlib/Deadline.h"
#include "classlib/Exceptions.h"
#include "os/ProfileStorage.h"
#include "os/SystemErrors.h"

// The object's state other than its lock's.
struct TSafeIniFile::Impl {
  explicit Impl(bool plainMode) : FPlainMode(plainMode) {}

  bool FAutoFlush = false;
  const bool FPlainMode;
};

TSafeIniFile::TSafeIniFile(const std::string& fileName)
    : TIniFile(fileName),
      FLockHandle(CreateFileLock(BuildLockName(LockNamePrefix, fileName))),
      FImpl(std::make_unique<Impl>(DefaultPlainMode)) {}

TSafeIniFile::~TSafeIniFile() {
  // The last changes must reach the disk; a flush that fails here has nobody to tell. When
  // none of this process's changes wait for the disk, the flush and the lock it needs would
  // cost time and change nothing.
  if (os::Profile().HasUnflushedChanges(FilePath.c_str())) {
    EnterLock();
    try {
      Flush();
    } catch (...) {
    }
    LeaveLock();
  }
  CloseLockHandle();
}

void TSafeIniFile::CheckSection(const std::string& section) const {
  if (section.empty()) throw EIniFileException(messages::kSectionNameMissing + FilePath);
}

void TSafeIniFile::CheckKey(const std::string& key) const {
  if (key.empty()) throw EIniFileException(messages::kKeyNameMissing + FilePath);
}

std::string TSafeIniFile::ReadString(const std::string& section, const std::string& key,
                                     const std::string& defaultText) {
  return WithContext("TSafeIniFile.ReadString", [&] {
    CheckSection(section);
    CheckKey(key);
    LockEntry lock(*this);
    KeyGroup keys(FilePath);
    return ReadStoredValue(section, key, defaultText);
  });
}

void TSafeIniFile::WriteString(const std::string& section, const std::string& key,
                               const std::string& value) {
  WithContext("TSafeIniFile.WriteString", [&] {
    CheckStorableNames(section, key, FilePath);
    // The file would keep only the text before a zero byte: refuse rather than cut.
    if (value.find('\0') != std::string::npos) {
      throw EIniFileException(messages::kValueHoldsZeroByte + FilePath);
    }
    TChunkList chunks;
    SplitValue(value, chunks);
    LockEntry lock(*this);
    KeyGroup keys(FilePath);
    WriteStoredValue(section, key, chunks);
    keys.Commit();
    if (AutoFlush()) FlushRetrying();
  });
}

void TSafeIniFile::DeleteKey(const std::string& section, const std::string& key) {
  RemoveKey(section, key, false);
}

void TSafeIniFile::DeleteKeyReporting(const std::string& section, const std::string& key) {
  RemoveKey(section, key, true);
}

void TSafeIniFile::RemoveKey(const std::string& section, const std::string& key, bool reporting) {
  WithContext("TSafeIniFile.DeleteKey", [&] {
    CheckSection(section);
    CheckKey(key);
    LockEntry lock(*this);
    KeyGroup keys(FilePath);
    if (PlainMode()) {
      TIniFile::DeleteKey(section, key);
    } else {
      RemoveValueKeys(section, key, true);
    }
    if (reporting) {
      keys.Commit();
    } else {
      keys.CommitUnexamined();
    }
    if (AutoFlush()) Flush();
  });
}

void TSafeIniFile::EraseSection(const std::string& section) {
  WithContext("TSafeIniFile.EraseSection", [&] {
    CheckSection(section);
    LockEntry lock(*this);
    WithSystemReason([&] { TIniFile::EraseSection(section); });
    if (AutoFlush()) Flush();
  });
}

// The lock is let go before the names are walked: a caller that prints a long list to a
// slow reader keeps no one else waiting.
void TSafeIniFile::ForEachKeyName(const std::string& section, const TNameVisitor& visit) {
  WithContext("TSafeIniFile.ReadSection", [&] {
    CheckSection(section);
    LockEntry lock(*this);
    return TIniFile::ReadKeyNames(section);
  }).ForEach(visit);
}

void TSafeIniFile::ReadSectionValues(const std::string& section, TStrings& lines) {
  WithContext("TSafeIniFile.ReadSectionValues", [&] {
    CheckSection(section);
    LockEntry lock(*this);
    TIniFile::ReadSectionValues(section, lines);
  });
}

void TSafeIniFile::ForEachSectionName(const TNameVisitor& visit) {
  [&] {
    LockEntry lock(*this);
    return TIniFile::ReadSectionNameList();
  }().ForEach(visit);
}

void TSafeIniFile::Flush() {
  LockEntry lock(*this);
  WithSystemReason([&] { TIniFile::Flush(); });
}

bool TSafeIniFile::AutoFlush() const { return FImpl->FAutoFlush; }
void TSafeIniFile::SetAutoFlush(bool autoFlush) { FImpl->FAutoFlush = autoFlush; }
bool TSafeIniFile::PlainMode() const { return FImpl->FPlainMode; }

bool TSafeIniFile::ReadDenied() const {
  return os::Profile().ReadDenied(FilePath.c_str());
}

// Flushes the file, retrying a refused flush like a refused key write.
void TSafeIniFile::FlushRetrying() {
  const TDateTime deadline = DeadlineAfter(WriteRetryWindowMs, Now());
  RetryUntil(deadline, [&] {
    if (!os::Profile().WritePrivateProfileStringA(nullptr, nullptr, nullptr, FilePath.c_str())) {
      throw EIniFileException(messages::kFlushFailed + FilePath, os::GetLastError());
    }
  });
}
