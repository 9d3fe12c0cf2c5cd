#pragma once
// The class library's INI file classes. TCustomIniFile holds the path and the operations
// built only on others; TIniFile reaches the file through the private-profile functions.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "DateTime.h"
#include "Exceptions.h"
#include "Strings.h"
#include "safeini/Export.h"

// Gets the names of a list one by one while it returns true.
using TNameVisitor = std::function<bool(std::string_view)>;

// A list of names as the profile functions give it, read at once and walked after: a caller
// may let go of the file's lock before it walks a long list.
class TNameList {
 public:
  TNameList(std::unique_ptr<char[]> buffer, std::uint32_t length)
      : buffer_(std::move(buffer)), length_(length) {}
  void ForEach(const TNameVisitor& visit) const;

 private:
  std::unique_ptr<char[]> buffer_;
  std::uint32_t length_;
};

class SAFEINI_EXPORT TCustomIniFile {
 public:
  explicit TCustomIniFile(std::string fileName) : FilePath(std::move(fileName)) {}
  virtual ~TCustomIniFile() = default;
  TCustomIniFile(const TCustomIniFile&) = delete;
  TCustomIniFile& operator=(const TCustomIniFile&) = delete;

  virtual std::string ReadString(const std::string& section, const std::string& key,
                                 const std::string& defaultText) = 0;
  virtual void WriteString(const std::string& section, const std::string& key,
                           const std::string& value) = 0;

  // The key's text as an integer ("0x1A" reads as hexadecimal); `defaultValue` when it is
  // missing or no integer.
  virtual std::int32_t ReadInt(const std::string& section, const std::string& key,
                               std::int32_t defaultValue);
  virtual void WriteInt(const std::string& section, const std::string& key, std::int32_t value);
  // The same for 64-bit integers.
  virtual std::int64_t ReadInt64(const std::string& section, const std::string& key,
                                 std::int64_t defaultValue);
  virtual void WriteInt64(const std::string& section, const std::string& key, std::int64_t value);
  virtual bool ReadFlag(const std::string& section, const std::string& key, bool defaultValue);
  virtual void WriteFlag(const std::string& section, const std::string& key, bool value);

  // Dates, times, date-times and numbers kept as texts in the user's locale's forms; a read
  // gives `defaultValue` when the key is missing or empty or its text does not read.
  virtual TDateTime ReadDate(const std::string& section, const std::string& key,
                             TDateTime defaultValue);
  virtual TDateTime ReadDateTime(const std::string& section, const std::string& key,
                                 TDateTime defaultValue);
  virtual double ReadFloat(const std::string& section, const std::string& key,
                           double defaultValue);
  virtual TDateTime ReadTime(const std::string& section, const std::string& key,
                             TDateTime defaultValue);
  virtual void WriteDate(const std::string& section, const std::string& key, TDateTime value);
  virtual void WriteDateTime(const std::string& section, const std::string& key,
                             TDateTime value);
  virtual void WriteFloat(const std::string& section, const std::string& key, double value);
  virtual void WriteTime(const std::string& section, const std::string& key, TDateTime value);

  // The section's key names, or the file's section names, one by one: a listing that keeps
  // no list of them all, for files whose lists are larger than the memory they may take.
  virtual void ForEachKeyName(const std::string& section, const TNameVisitor& visit) = 0;
  virtual void ForEachSectionName(const TNameVisitor& visit) = 0;
  virtual void ReadSection(const std::string& section, TStrings& keys);
  virtual void ReadSectionNames(TStrings& sections);
  virtual void ReadSectionNamesByPrefix(const std::string& prefix, TStrings& sections);
  // One "name=value" line per key of the section.
  virtual void ReadSectionValues(const std::string& section, TStrings& lines);
  virtual void EraseSection(const std::string& section) = 0;
  virtual void DeleteKey(const std::string& section, const std::string& key) = 0;
  virtual void Flush() = 0;
  virtual bool HasKey(const std::string& section, const std::string& key);

  const std::string FilePath;

 protected:
  // The typed reads: the key's text through `convert`, or `defaultValue` when the text is
  // empty or `convert` rejects it (EConvertError). Other errors pass.
  template <class T, class Convert>
  T ReadConverted(const std::string& section, const std::string& key, T defaultValue,
                  Convert convert) {
    const std::string text = ReadString(section, key, "");
    if (text.empty()) return defaultValue;
    try {
      return convert(text);
    } catch (const EConvertError&) {
      return defaultValue;
    }
  }
};

class SAFEINI_EXPORT TIniFile : public TCustomIniFile {
 public:
  using TCustomIniFile::TCustomIniFile;

  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& defaultText) override;
  void WriteString(const std::string& section, const std::string& key,
                   const std::string& value) override;
  void ForEachKeyName(const std::string& section, const TNameVisitor& visit) override;
  void ForEachSectionName(const TNameVisitor& visit) override;
  void EraseSection(const std::string& section) override;
  void DeleteKey(const std::string& section, const std::string& key) override;
  void Flush() override;

 protected:
  // The lists those walk, which a derived class may read under a lock of its own.
  SAFEINI_LOCAL TNameList ReadKeyNames(const std::string& section);
  SAFEINI_LOCAL TNameList ReadSectionNameList();
};
