#pragma once
// TSafeIniFile: an INI file read and written key by key, with every operation serialised
// across processes by a named lock, values of any length and with line breaks kept in a
// stored form over companion keys, bounded retries of failing writes, and error messages
// that name each layer a failure passed.

#include <cstdint>
#include <memory>
#include <string>

#include "classlib/IniFiles.h"
#include "os/LockHandle.h"
#include "safeini/Export.h"

inline constexpr std::size_t MaxChunkLength = 65532;      // bytes of one chunk before quoting
inline constexpr std::uint32_t ReadBufferLength = 65535;  // bytes asked for one key read
inline constexpr std::int32_t NotFoundCount = -65535;     // an absent or unreadable count
inline constexpr const char* CountSuffix = "__$Count";
inline constexpr const char* HashSuffix = "__$Hash";
inline constexpr const char* LineSuffix = "__$Line";

class TChunkList;  // the stored form's, inside the unit

inline constexpr std::uint32_t kWaitWithoutLimit = 0xFFFFFFFF;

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
  bool AutoFlush() const;
  void SetAutoFlush(bool autoFlush);
  bool PlainMode() const;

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

  // The chunks `value` is stored in: touches no file, and needs the unit's own chunk list.
  SAFEINI_LOCAL void SplitValue(const std::string& value, TChunkList& chunks) const;

 private:
  // The rest of the stored form, one value at a time; the caller holds the lock.
  SAFEINI_LOCAL std::string ReadKeyText(const std::string& section, const std::string& key,
                                        const std::string& defaultText, std::int32_t* hash);
  SAFEINI_LOCAL void WriteKeyRetrying(const std::string& section, const std::string& key,
                                      const std::string& text);
  SAFEINI_LOCAL void RemoveValueKeys(const std::string& section, const std::string& key,
                                     bool alsoValueKey);
  SAFEINI_LOCAL std::string ReadStoredValue(const std::string& section, const std::string& key,
                                            const std::string& defaultText);
  SAFEINI_LOCAL void WriteStoredValue(const std::string& section, const std::string& key,
                                      const TChunkList& chunks);

  SAFEINI_LOCAL void CheckSection(const std::string& section) const;
  SAFEINI_LOCAL void CheckKey(const std::string& key) const;
  SAFEINI_LOCAL void CloseLockHandle();
  SAFEINI_LOCAL void FlushRetrying();
  SAFEINI_LOCAL void RemoveKey(const std::string& section, const std::string& key,
                               bool reporting);

  os::LockHandle FLockHandle = nullptr;
  std::uint32_t FEntered = 0;  // the entries of the lock made through this object
  // The rest of the object's state, outside the class's layout: a later release adds its
  // members there, and programs built against this one go on working.
  struct Impl;
  std::unique_ptr<Impl> FImpl;
};
