// Typed values of TSafeIniFile: conversions in the fixed forms of ValueFormats around the
// object's own string operations, with each operation's name added to what fails.
#include "ErrorContext.h"
#include "SafeIniFiles.h"
#include "ValueFormats.h"
#include "classlib/DateTimeConversions.h"
#include "classlib/Exceptions.h"
#include "classlib/FloatConversions.h"

namespace {


// The reader `Read` in the fixed forms, its errors chained with the context. A rejected text
// stays an EConvertError, which the typed read turns into the default; the errors of
// ReadString arise before this and leave with ReadString's context alone.
template <auto Read>
auto InValueFormats(const char* context) {
  return [context](const std::string& text) {
    return WithContext(context, [&] { return Read(text, ValueFormats); });
  };
}

template <auto Write, class T>
void WriteInValueFormats(TSafeIniFile& file, const std::string& section, const std::string& key,
                         T value, const char* context) {
  WithContext(context, [&] { file.WriteString(section, key, Write(value, ValueFormats)); });
}

}  // namespace

TDateTime TSafeIniFile::ReadDate(const std::string& section, const std::string& key,
                                 TDateTime defaultValue) {
  return ReadConverted(section, key, defaultValue,
                       InValueFormats<StrToDate>("TSafeIniFile.ReadDate"));
}

TDateTime TSafeIniFile::ReadDateTime(const std::string& section, const std::string& key,
                                     TDateTime defaultValue) {
  return ReadConverted(section, key, defaultValue,
                       InValueFormats<StrToDateTime>("TSafeIniFile.ReadDateTime"));
}

double TSafeIniFile::ReadFloat(const std::string& section, const std::string& key,
                               double defaultValue) {
  return ReadConverted(section, key, defaultValue,
                       InValueFormats<StrToFloat>("TSafeIniFile.ReadFloat"));
}

TDateTime TSafeIniFile::ReadTime(const std::string& section, const std::string& key,
                                 TDateTime defaultValue) {
  return ReadConverted(section, key, defaultValue,
                       InValueFormats<StrToTime>("TSafeIniFile.ReadTime"));
}

void TSafeIniFile::WriteDate(const std::string& section, const std::string& key, TDateTime value) {
  WriteInValueFormats<DateToStr>(*this, section, key, value, "TSafeIniFile.WriteDate");
}

void TSafeIniFile::WriteDateTime(const std::string& section, const std::string& key,
                                 TDateTime value) {
  WriteInValueFormats<DateTimeToStr>(*this, section, key, value, "TSafeIniFile.WriteDateTime");
}

void TSafeIniFile::WriteFloat(const std::string& section, const std::string& key, double value) {
  WriteInValueFormats<FloatToStr>(*this, section, key, value, "TSafeIniFile.WriteFloat");
}

void TSafeIniFile::WriteTime(const std::string& section, const std::string& key, TDateTime value) {
  WriteInValueFormats<TimeToStr>(*this, section, key, value, "TSafeIniFile.WriteTime");
}
