#pragma once
// The class library's INI file classes. TCustomIniFile holds the path and the operations
// built only on others; TIniFile reaches the file through the private-profile functions.

#include <cstdint>
#include <string>

#include "Strings.h"

class TCustomIniFile {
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
  virtual bool ReadFlag(const std::string& section, const std::string& key, bool defaultValue);
  virtual void WriteFlag(const std::string& section, const std::string& key, bool value);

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
};

class TIniFile : public TCustomIniFile {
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
