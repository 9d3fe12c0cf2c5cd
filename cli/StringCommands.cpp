// Text values, key and section lists: the commands that mirror the settings file's own
// string operations.
#include <iostream>
#include <iterator>

#include "Command.h"
#include "classlib/IntConversions.h"
#include "os/ProfileStorage.h"
#include "settings/LockEntry.h"
#include "settings/SafeIniFiles.h"

namespace cli {
namespace {

void PrintLines(const TStrings& lines, std::ostream& out) {
  for (const std::string& line : lines) out << line << '\n';
}

// Prints names as they come: a list is never held twice.
TNameVisitor LinePrinter(std::ostream& out) {
  return [&out](std::string_view name) {
    out << name << '\n';
    return true;
  };
}

std::string ValueArgument(Invocation& call) {
  const std::string& value = call.args[3];
  if (value != "-") return value;
  return std::string(std::istreambuf_iterator<char>(call.in), std::istreambuf_iterator<char>());
}

std::int32_t IntegerArgument(const std::string& text) {
  auto value = TryStrToInt(text);
  if (!value) throw UsageError("not a 32-bit integer: " + text);
  return *value;
}

const CommandGroup stringCommands(0, {
    {"get", "FILE SECTION KEY [DEFAULT]", "print the key's text", 3, 4, true,
     [](Invocation& call) {
       TSafeIniFile file(call.args[0]);
       const std::string defaultText = call.args.size() > 3 ? call.args[3] : "";
       call.out << file.ReadString(call.args[1], call.args[2], defaultText) << '\n';
     }},
    {"set", "FILE SECTION KEY VALUE", "write the key; VALUE - reads standard input", 4, 4, true,
     [](Invocation& call) {
       const std::string value = ValueArgument(call);
       TSafeIniFile file(call.args[0]);
       file.WriteString(call.args[1], call.args[2], value);
     }},
    {"delete", "FILE SECTION KEY", "delete the key with its companion keys", 3, 3, true,
     [](Invocation& call) {
       TSafeIniFile file(call.args[0]);
       const std::string& section = call.args[1];
       const std::string& key = call.args[2];
       // A script must not be told that a key is gone while it is still there. The profile
       // functions delete the first of a key's copies in a section, so each is deleted in
       // turn; a copy that stays after its deletions reported success (one the engine does
       // not match as the listing does, say) fails the command.
       LockEntry lock(file);
       const std::string wanted = os::FoldedProfileName(key);
       std::size_t copies = 0;
       file.ForEachKeyName(section, [&](std::string_view name) {
         copies += os::FoldedProfileName(name) == wanted;
         return true;
       });
       for (; copies > 0; --copies) file.DeleteKeyReporting(section, key);
       if (file.HasKey(section, key)) {
         throw Exception("Unable to delete key \"" + key + "\" of section \"" + section +
                         "\": it is still in " + file.FilePath);
       }
     }},
    {"erase", "FILE SECTION", "erase the section with all its keys", 2, 2, false,
     [](Invocation& call) {
       TSafeIniFile file(call.args[0]);
       file.EraseSection(call.args[1]);
     }},
    {"keys", "FILE SECTION", "list the section's key names", 2, 2, false,
     [](Invocation& call) {
       TSafeIniFile file(call.args[0]);
       file.ForEachKeyName(call.args[1], LinePrinter(call.out));
     }},
    {"sections", "FILE", "list the file's section names", 1, 1, false,
     [](Invocation& call) {
       TSafeIniFile file(call.args[0]);
       file.ForEachSectionName(LinePrinter(call.out));
     }},
    {"values", "FILE SECTION", "list NAME=VALUE for each key of the section", 2, 2, false,
     [](Invocation& call) {
       TSafeIniFile file(call.args[0]);
       TStringList lines;
       file.ReadSectionValues(call.args[1], lines);
       PrintLines(lines, call.out);
     }},
    {"get-int", "FILE SECTION KEY DEFAULT", "print the key as a decimal integer", 4, 4, false,
     [](Invocation& call) {
       const std::int32_t defaultValue = IntegerArgument(call.args[3]);
       TSafeIniFile file(call.args[0]);
       call.out << file.ReadInt(call.args[1], call.args[2], defaultValue) << '\n';
     }},
    {"set-int", "FILE SECTION KEY N", "write a 32-bit integer", 4, 4, false,
     [](Invocation& call) {
       const std::int32_t value = IntegerArgument(call.args[3]);
       TSafeIniFile file(call.args[0]);
       file.WriteInt(call.args[1], call.args[2], value);
     }},
});

}  // namespace
}  // namespace cli
