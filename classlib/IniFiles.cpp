/*
 * Turns the typed reads and writes of an INI file into text reads and writes, and those into calls
 * of the profile functions. The typed methods go through the virtual ReadString and WriteString,
 * so a derived class that overrides these two also changes what the typed ones do. Listings fetch
 * a whole name list into one buffer first and then hand the names to a visitor, which may stop the
 * walk. A read that fails raises in ReadProfileString, and a refused write that is reported raises
 * in RaiseUnableToWrite.
 */
#include "IniFiles.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>

#include "DateTimeConversions.h"
#include "Exceptions.h"
#include "FloatConversions.h"
#include "FormatSettings.h"
#include "IntConversions.h"
#include "ProfileReads.h"
#include "os/ProfileStorage.h"
#include "os/SystemErrors.h"

namespace {

// The first try at a name list, and the size at which the growing stops.
constexpr std::uint32_t kNameListBufferLength = 16384;
constexpr std::uint32_t kLongestNameList = 1u << 30;
constexpr std::uint32_t kValueBufferLength = 65535;

// A zero-separated name list of the profile functions (section null: the section names). A
// list that filled the buffer may have lost names at its end, so it is asked for again with
// more room until it fits: as much as the file holds, which no list of its names can
// outgrow, so that a large list is read twice at most and its buffer takes no more memory
// than the file.
TNameList ReadNameList(const char* section, const std::string& fileName) {
  for (std::uint32_t size = kNameListBufferLength;;) {
    auto buffer = std::make_unique_for_overwrite<char[]>(size);
    std::uint32_t length =
        ReadProfileString(section, nullptr, nullptr, buffer.get(), size, fileName);
    // A list that was cut gives a length of size - 2: with 16384 bytes that is 16382, and 16382 +
    // 2 is not below 16384, so the loop goes on. At the largest size the list is taken as it came,
    // which ends the loop.
    if (length + 2 < size || size == kLongestNameList) return TNameList(std::move(buffer), length);
    // Freed before the larger buffer is allocated, so that the two never take memory together.
    buffer.reset();
    std::error_code unknown;
    const std::uintmax_t fileSize = std::filesystem::file_size(fileName, unknown);
    // The size at least doubles, so the loop moves on even when the file's size is unknown and
    // counts as 0: 16384 becomes 32768, while a file of 100000 bytes gives 100002. The doubling is
    // done in 64 bits and capped before the cast, so nothing is lost in it.
    size = static_cast<std::uint32_t>(std::min<std::uintmax_t>(
        std::max<std::uintmax_t>(2ull * size, unknown ? 0 : fileSize + 2), kLongestNameList));
  }
}

// Collects what a visitor-driven listing gives. The old contents go first, so a listing that
// raises leaves none of them behind, and each name is copied because the view points into the
// list's own buffer.
void FillList(TStrings& names, const std::function<void(const TNameVisitor&)>& list) {
  names.Clear();
  list([&](std::string_view name) {
    names.Add(std::string(name));
    return true;
  });
}

}  // namespace

// Call it straight after the refused write: the code is the last system error, which another
// system call in between could replace.
void RaiseUnableToWrite(const std::string& fileName) {
  throw EIniFileException("Unable to write to " + fileName, os::GetLastError());
}

std::uint32_t ReadProfileString(const char* section, const char* key, const char* defaultText,
                                char* buffer, std::uint32_t size, const std::string& fileName) {
  try {
    // A null section or key is passed on as it is, since it asks for a list of names instead of a
    // value.
    return os::Profile().GetPrivateProfileStringA(section, key, defaultText, buffer, size,
                                                  fileName.c_str());
  } catch (const os::ProfileReadError& error) {
    throw EIniFileException(os::SystemErrorText(error.Code()) + " -> Unable to read " + fileName,
                            error.Code());
  }
}

std::int32_t TCustomIniFile::ReadInt(const std::string& section, const std::string& key,
                                     std::int32_t defaultValue) {
  // The empty default is no integer, so a missing key, an empty text, a malformed one and one out
  // of range, such as "2147483648", all end in `defaultValue`.
  return TryStrToInt(ReadString(section, key, "")).value_or(defaultValue);
}

void TCustomIniFile::WriteInt(const std::string& section, const std::string& key,
                              std::int32_t value) {
  WriteString(section, key, std::to_string(value));
}

std::int64_t TCustomIniFile::ReadInt64(const std::string& section, const std::string& key,
                                       std::int64_t defaultValue) {
  return TryStrToInt64(ReadString(section, key, "")).value_or(defaultValue);
}

void TCustomIniFile::WriteInt64(const std::string& section, const std::string& key,
                                std::int64_t value) {
  WriteString(section, key, std::to_string(value));
}

bool TCustomIniFile::ReadFlag(const std::string& section, const std::string& key,
                              bool defaultValue) {
  // Any integer but 0 counts as true, "2" and "-1" included; a word such as "true" is no integer
  // and gives the default.
  return ReadInt(section, key, defaultValue ? 1 : 0) != 0;
}

void TCustomIniFile::WriteFlag(const std::string& section, const std::string& key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

// The prefix is compared byte by byte, so case matters here, unlike in HasKey. An empty prefix
// keeps every name.
void TCustomIniFile::ReadSectionNamesByPrefix(const std::string& prefix, TStrings& sections) {
  TStringList all;
  ReadSectionNames(all);
  sections.Clear();
  for (const std::string& name : all) {
    if (name.starts_with(prefix)) sections.Add(name);
  }
}

void TCustomIniFile::ReadSectionValues(const std::string& section, TStrings& lines) {
  TStringList keys;
  ReadSection(section, keys);
  lines.Clear();
  // Each value is a read of its own after the key list was taken, so a key that has gone in the
  // meantime still gets a line, with nothing after the "=".
  for (const std::string& key : keys) lines.Add(key + "=" + ReadString(section, key, ""));
}

// The list is read by its length: a line "=x" is listed as an empty name, which would end the
// list early if the first empty name were taken for its end. Such a name can be neither read
// nor written, so it is left out.
void TNameList::ForEach(const TNameVisitor& visit) const {
  const std::string_view list(buffer_.get(), length_);
  for (std::size_t start = 0; start < list.size();) {
    // The last name may have no zero within the counted length, and then the list's end closes it.
    // For "a", two zeros and "b", length 4, the walk visits "a", skips the empty name at 2 and
    // visits "b" from 3 to 4.
    const std::size_t end = std::min(list.find('\0', start), list.size());
    if (end > start && !visit(list.substr(start, end - start))) return;
    start = end + 1;
  }
}

void TCustomIniFile::ReadSection(const std::string& section, TStrings& keys) {
  FillList(keys, [&](const TNameVisitor& add) { ForEachKeyName(section, add); });
}

void TCustomIniFile::ReadSectionNames(TStrings& sections) {
  FillList(sections, [&](const TNameVisitor& add) { ForEachSectionName(add); });
}

bool TCustomIniFile::HasKey(const std::string& section, const std::string& key) {
  // Key names match by the profile functions' own rule, so that the answer is theirs: a
  // delete checked here, or a key merged as existing, is the key they find.
  const std::string wanted = os::FoldedProfileName(key);
  bool found = false;
  ForEachKeyName(section, [&](std::string_view name) {
    // Each name overwrites the answer, which is right only because the walk stops at the first
    // match.
    found = os::FoldedProfileName(name) == wanted;
    return !found;
  });
  return found;
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& defaultText) {
  // Left uninitialised, since only the `length` characters that the read reports are copied out.
  auto buffer = std::make_unique_for_overwrite<char[]>(kValueBufferLength);
  std::uint32_t length = ReadProfileString(section.c_str(), key.c_str(), defaultText.c_str(),
                                           buffer.get(), kValueBufferLength, FilePath);
  return std::string(buffer.get(), length);
}

void TIniFile::WriteString(const std::string& section, const std::string& key,
                           const std::string& value) {
  if (!os::Profile().WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(),
                                                FilePath.c_str())) {
    RaiseUnableToWrite(FilePath);
  }
}

TNameList TIniFile::ReadKeyNames(const std::string& section) {
  // The returned list owns its buffer, so it can be walked without touching the file again.
  return ReadNameList(section.c_str(), FilePath);
}

TNameList TIniFile::ReadSectionNameList() { return ReadNameList(nullptr, FilePath); }

void TIniFile::ForEachKeyName(const std::string& section, const TNameVisitor& visit) {
  // The list is a temporary that lives until the walk ends; a visitor that keeps a name beyond its
  // call must copy it.
  ReadKeyNames(section).ForEach(visit);
}

void TIniFile::ForEachSectionName(const TNameVisitor& visit) { ReadSectionNameList().ForEach(visit); }

void TIniFile::EraseSection(const std::string& section) {
  // A null key makes the profile function remove the whole section with its keys.
  if (!os::Profile().WritePrivateProfileStringA(section.c_str(), nullptr, nullptr,
                                                FilePath.c_str())) {
    RaiseUnableToWrite(FilePath);
  }
}

void TIniFile::DeleteKey(const std::string& section, const std::string& key) {
  // A null value removes the key, where an empty text would keep it with an empty value.
  os::Profile().WritePrivateProfileStringA(section.c_str(), key.c_str(), nullptr,
                                           FilePath.c_str());
}

void TIniFile::Flush() {
  // With section, key and value all null the call changes no entry; it asks the profile functions
  // to flush what they cache of the file.
  if (!os::Profile().WritePrivateProfileStringA(nullptr, nullptr, nullptr, FilePath.c_str())) {
    RaiseUnableToWrite(FilePath);
  }
}

namespace {

// The base class keeps typed values in the user's own formats.
const TFormatSettings& LocaleFormats() {
  // The locale is read once, at the first conversion, and kept for the life of the process. Reads
  // and writes thus share one set of formats even if the user changes the locale meanwhile.
  static const TFormatSettings formats = UserLocaleFormatSettings();
  return formats;
}

// Fits a conversion that takes text and formats to the one-argument `convert` of ReadConverted.
// `Read` must name a function without overloads, since `auto` could not choose among them. The
// formats are fetched only when a text is converted, so an empty value does not load the locale.
template <auto Read>
auto InLocaleFormats() {
  return [](const std::string& text) { return Read(text, LocaleFormats()); };
}

}  // namespace

TDateTime TCustomIniFile::ReadDate(const std::string& section, const std::string& key,
                                   TDateTime defaultValue) {
  // The value type is deduced from `defaultValue`, so it must match what the conversion returns.
  return ReadConverted(section, key, defaultValue, InLocaleFormats<StrToDate>());
}

TDateTime TCustomIniFile::ReadDateTime(const std::string& section, const std::string& key,
                                       TDateTime defaultValue) {
  return ReadConverted(section, key, defaultValue, InLocaleFormats<StrToDateTime>());
}

double TCustomIniFile::ReadFloat(const std::string& section, const std::string& key,
                                 double defaultValue) {
  return ReadConverted(section, key, defaultValue, InLocaleFormats<StrToFloat>());
}

TDateTime TCustomIniFile::ReadTime(const std::string& section, const std::string& key,
                                   TDateTime defaultValue) {
  return ReadConverted(section, key, defaultValue, InLocaleFormats<StrToTime>());
}

void TCustomIniFile::WriteDate(const std::string& section, const std::string& key,
                               TDateTime value) {
  // Written with the same formats object that ReadDate parses with; a change to one side needs the
  // same change on the other.
  WriteString(section, key, DateToStr(value, LocaleFormats()));
}

void TCustomIniFile::WriteDateTime(const std::string& section, const std::string& key,
                                   TDateTime value) {
  WriteString(section, key, DateTimeToStr(value, LocaleFormats()));
}

void TCustomIniFile::WriteFloat(const std::string& section, const std::string& key,
                                double value) {
  WriteString(section, key, FloatToStr(value, LocaleFormats()));
}

void TCustomIniFile::WriteTime(const std::string& section, const std::string& key,
                               TDateTime value) {
  WriteString(section, key, TimeToStr(value, LocaleFormats()));
}
