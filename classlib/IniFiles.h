#pragma once
// The class library's INI file classes. TCustomIniFile holds the path and the operations
// built only on others; TIniFile reaches the file through the private-profile functions.

#include <cstdint>
#include <string>

#include "DateTime.h"
#include "Exceptions.h"
#include "Strings.h"
#include "safeini/Export.h"

// What a write the profile functions refuse raises: the system's code of the refusal travels
// with it.
[[noreturn]] SAFEINI_EXPORT void RaiseUnableToWrite(const std::string& fileName);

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

  virtual void ReadSection(const std::string& section, TStrings& keys) = 0;
  virtual void ReadSectionNames(TStrings& sections) = 0;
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
  void ReadSection(const std::string& section, TStrings& keys) override;
  void ReadSectionNames(TStrings& sections) override;
  void EraseSection(const std::string& section) override;
  void DeleteKey(const std::string& section, const std::string& key) override;
  void Flush() override;
};
