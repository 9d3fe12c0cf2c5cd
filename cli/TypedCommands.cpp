// Dates, times, date-times and numbers: the commands that mirror the settings file's typed
// operations. Values and defaults are given, and values printed, in the forms the file keeps.
#include <ostream>

#include "Command.h"
#include "classlib/DateTimeConversions.h"
#include "classlib/FloatConversions.h"
#include "settings/SafeIniFiles.h"
#include "settings/ValueFormats.h"

namespace cli {
namespace {

// One typed form: its text reader and writer, and the file's read and write of it.
struct TypedForm {
  const char* type;
  const char* description;
  double (*parse)(std::string_view, const TFormatSettings&);
  std::string (*print)(double, const TFormatSettings&);
  double (TSafeIniFile::*read)(const std::string&, const std::string&, double);
  void (TSafeIniFile::*write)(const std::string&, const std::string&, double);
};

const TypedForm kForms[] = {
    {"date", "a date, dd.mm.yyyy", StrToDate, DateToStr, &TSafeIniFile::ReadDate,
     &TSafeIniFile::WriteDate},
    {"time", "a time, hh:nn:ss.zzz", StrToTime, TimeToStr, &TSafeIniFile::ReadTime,
     &TSafeIniFile::WriteTime},
    {"datetime", "a date and time, dd.mm.yyyy hh:nn:ss.zzz", StrToDateTime, DateTimeToStr,
     &TSafeIniFile::ReadDateTime, &TSafeIniFile::WriteDateTime},
    {"float", "a number, 15 significant digits", StrToFloat, FloatToStr, &TSafeIniFile::ReadFloat,
     &TSafeIniFile::WriteFloat},
};

// A VALUE or DEFAULT that does not read is a wrong command line; the file is not touched.
double ValueArgument(const TypedForm& form, const std::string& text) {
  try {
    return form.parse(text, ValueFormats);
  } catch (const Exception& error) {
    throw UsageError(error.Message());
  }
}

Command GetCommand(const TypedForm& form) {
  return {std::string("get-") + form.type,
          "FILE SECTION KEY DEFAULT",
          std::string("print the key as ") + form.description,
          4,
          4,
          false,
          [&form](Invocation& call) {
            const double defaultValue = ValueArgument(form, call.args[3]);
            TSafeIniFile file(call.args[0]);
            const double value = (file.*form.read)(call.args[1], call.args[2], defaultValue);
            call.out << form.print(value, ValueFormats) << '\n';
          }};
}

Command SetCommand(const TypedForm& form) {
  return {std::string("set-") + form.type,
          "FILE SECTION KEY VALUE",
          std::string("write ") + form.description,
          4,
          4,
          false,
          [&form](Invocation& call) {
            const double value = ValueArgument(form, call.args[3]);
            TSafeIniFile file(call.args[0]);
            (file.*form.write)(call.args[1], call.args[2], value);
          }};
}

std::vector<Command> TypedCommands() {
  std::vector<Command> commands;
  for (const TypedForm& form : kForms) commands.push_back(GetCommand(form));
  for (const TypedForm& form : kForms) commands.push_back(SetCommand(form));
  return commands;
}

const CommandGroup typedCommands(10, TypedCommands());

}  // namespace
}  // namespace cli
