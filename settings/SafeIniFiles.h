#pragma once
// TSafeIniFile: an INI file read and written key by key, with every operation serialised
// across processes by a named lock, values of any length and with line breaks kept in a
// stored form over companion keys, bounded retries of failing writes, and error messages
// that name each layer a failure passed.

#include <cstdint>
#include <string>
#include <string_view>

#include "classlib/IniFiles.h"
#include "os/LockHandle.h"
#include "safeini/Export.h"

// Unit-wide settings, read each time they are used. Exported, so that a program and the shared
// library see one copy of each.
// How long a failing write is retried.
SAFEINI_EXPORT inline std::int64_t WriteRetryWindowMs = 1000;
// New objects store values in one key.
SAFEINI_EXPORT inline bool DefaultPlainMode = false;
// Companions must match the first chunk's hash.
SAFEINI_EXPORT inline bool VerifyHash = true;
// No lock object: fail, or work unserialised.
SAFEINI_EXPORT inline bool RaiseOnLockFailure = false;

inline constexpr std::size_t MaxChunkLength = 65532;      // bytes of one chunk before quoting
inline constexpr std::uint32_t ReadBufferLength = 65535;  // bytes asked for one key read
inline constexpr std::int32_t NotFoundCount = -65535;     // an absent or unreadable count
inline constexpr const char* CountSuffix = "__$Count";
inline constexpr const char* HashSuffix = "__$Hash";
inline constexpr const char* LineSuffix = "__$Line";

SAFEINI_EXPORT std::int32_t TextHash(std::string_view text);

// The chunks of one value in stored form, and the hash of the first chunk before quoting
// (set only when there are two or more chunks).
class SAFEINI_EXPORT TChunkList : public TStringList {
 public:
  std::int32_t FirstChunkHash = 0;
};

inline constexpr std::uint32_t kWaitWithoutLimit = 0xFFFFFFFF;

// Every settings-file object derives its lock name from this prefix and its path.
inline constexpr const char* LockNamePrefix = "ini file lock mutex";
SAFEINI_EXPORT std::string BuildLockName(const std::string& prefix, const std::string& filePath);
// The handle of the machine-wide lock object of that name, or null when none could be had.
SAFEINI_EXPORT os::LockHandle CreateFileLock(const std::string& lockName);

class SAFEINI_EXPORT TSafeIniFile : public TIniFile {
 public:
  explicit TSafeIniFile(const std::string& fileName);
  ~TSafeIniFile() override;

  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& defaultText) override;
  void WriteString(const std::string& section, const std::string& key,
                   const std::string& value) override;
  void ForEachKeyName(const std::string& section, const TNameVisitor& visit) override;
  void ForEachSectionName(const TNameVisitor& visit) override;
  // The section's value names: its keys without the companions that carry the rest of long
  // values, which ForEachKeyName lists as the file holds them.
  void ReadValueNames(const std::string& section, TStrings& names);
  void ReadSectionValues(const std::string& section, TStrings& lines) override;
  void EraseSection(const std::string& section) override;
  void DeleteKey(const std::string& section, const std::string& key) override;
  // DeleteKey for callers who must know that the key is gone: a refused deletion is retried
  // like a refused write and then raises, with the system's reason, where DeleteKey keeps
  // quiet.
  void DeleteKeyReporting(const std::string& section, const std::string& key);
  // Makes this object's changes durable; a failure raises, with the system's reason.
  void Flush() override;
  // Whether the file exists but this account may not read it. Its reads then give their
  // defaults and its lists come back empty, as a missing file's do; this tells the two apart.
  bool ReadDenied() const;

  // Dates, times, date-times and numbers as texts in the forms of ValueFormats, through this
  // object's ReadString and WriteString; a read gives `defaultValue` for a missing, empty or
  // unreadable text.
  TDateTime ReadDate(const std::string& section, const std::string& key,
                     TDateTime defaultValue) override;
  TDateTime ReadDateTime(const std::string& section, const std::string& key,
                         TDateTime defaultValue) override;
  double ReadFloat(const std::string& section, const std::string& key,
                   double defaultValue) override;
  TDateTime ReadTime(const std::string& section, const std::string& key,
                     TDateTime defaultValue) override;
  void WriteDate(const std::string& section, const std::string& key, TDateTime value) override;
  void WriteDateTime(const std::string& section, const std::string& key,
                     TDateTime value) override;
  void WriteFloat(const std::string& section, const std::string& key, double value) override;
  void WriteTime(const std::string& section, const std::string& key, TDateTime value) override;

  // Whether every change is followed by a flush; off unless a caller turns it on.
  bool AutoFlush() const { return FAutoFlush; }
  void SetAutoFlush(bool autoFlush) { FAutoFlush = autoFlush; }
  bool PlainMode() const { return FPlainMode; }

  // The object's own operations enter and leave its lock by these: an object without a lock of
  // its own, or whose lock fails, goes on unserialised, unless other accounts keep the lock
  // from it.
  void EnterLock();
  void LeaveLock();
  // For a caller who needs the lock to hold: takes it for the calling thread, waiting at most
  // `timeoutMs` (kWaitWithoutLimit: as long as it takes), and returns false when another holder
  // kept it all that time. Raises when no lock can be had: none could be made (no descriptors
  // left, say), or the wait failed.
  bool TryEnterLock(std::uint32_t timeoutMs);
  // Gives up one entry this object made of the lock; false, giving up nothing, when the
  // calling thread holds none. An object gives up the entries left when it is destroyed.
  bool TryLeaveLock();

  // The stored form, one value at a time. The caller holds the lock, except for SplitValue,
  // which touches no file.
  void SplitValue(const std::string& value, TChunkList& chunks) const;
  std::string ReadKeyText(const std::string& section, const std::string& key,
                          const std::string& defaultText, std::int32_t* hash);
  void WriteKeyRetrying(const std::string& section, const std::string& key,
                        const std::string& text);
  void RemoveValueKeys(const std::string& section, const std::string& key, bool alsoValueKey);
  std::string ReadStoredValue(const std::string& section, const std::string& key,
                              const std::string& defaultText);
  void WriteStoredValue(const std::string& section, const std::string& key,
                        const TChunkList& chunks);

 private:
  void CheckSection(const std::string& section) const;
  void CheckKey(const std::string& key) const;
  void CloseLockHandle();
  void FlushRetrying();
  SAFEINI_LOCAL void RemoveKey(const std::string& section, const std::string& key,
                               bool reporting);

  os::LockHandle FLockHandle = nullptr;
  std::uint32_t FEntered = 0;  // the entries of the lock made through this object
  bool FAutoFlush = false;
  const bool FPlainMode;
};
