// Several keys in one step: an INI fragment from standard input merged into the file under one
// lock and in one key group, so that a reader sees all of its keys changed or none.
#include <istream>
#include <set>

#include "Command.h"
#include "IniFragment.h"
#include "classlib/ErrorChain.h"
#include "classlib/Exceptions.h"
#include "os/ProfileStorage.h"
#include "settings/KeyGroup.h"
#include "settings/LockEntry.h"
#include "settings/NameChecks.h"
#include "settings/SafeIniFiles.h"

namespace cli {
namespace {

// Raises, naming the first that is missing, unless every section and key is in the file.
// Section names match by the profile functions' own rule, as key names do in HasKey.
void CheckAllExist(TSafeIniFile& file, const std::vector<FragmentKey>& keys) {
  TStringList names;
  file.ReadSectionNames(names);
  std::set<std::string> sections;
  for (const std::string& name : names) sections.insert(os::FoldedProfileName(name));
  for (const FragmentKey& key : keys) {
    const std::string where = FragmentLine(key.line) + ": ";
    if (!sections.contains(os::FoldedProfileName(key.section))) {
      throw Exception(where + "--existing: no section \"" + key.section + "\" in " + file.FilePath);
    }
    if (!file.HasKey(key.section, key.key)) {
      throw Exception(where + "--existing: no key \"" + key.key + "\" in section \"" + key.section +
                      "\" of " + file.FilePath);
    }
  }
}

void Merge(Invocation& call) {
  const std::string section = call.args.size() > 1 ? call.args[1] : "";
  const std::vector<FragmentKey> keys = ReadIniFragment(call.in, section);
  TSafeIniFile file(call.args[0]);
  // Every name is checked before the first write: on Windows each key reaches the file at once.
  for (const FragmentKey& key : keys) {
    try {
      CheckStorableNames(key.section, key.key, file.FilePath);
    } catch (const Exception& error) {
      ChainError(error, FragmentLine(key.line));
    }
  }
  LockEntry lock(file);
  if (call.options.contains("--existing")) CheckAllExist(file, keys);
  KeyGroup group(file.FilePath);
  for (const FragmentKey& key : keys) file.WriteString(key.section, key.key, key.value);
  group.Commit();
}

const CommandGroup mergeCommands(5, {{"merge",
                                      "FILE [SECTION]",
                                      "write the KEY=VALUE lines of standard input in one step",
                                      1,
                                      2,
                                      true,
                                      Merge,
                                      {"--existing"}}});

}  // namespace
}  // namespace cli
