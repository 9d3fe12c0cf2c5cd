// The lock a settings file is serialised by: which spellings of a path share one lock, and
// which processes hold it.
#include <ostream>
#include <string>
#include <vector>

#include "Command.h"
#include "os/NamedLock.h"
#include "settings/FileLock.h"
#include "settings/SafeIniFiles.h"

namespace cli {
namespace {

const CommandGroup lockCommands(
    20,
    {
        {"lock-name", "FILE", "print the name of the lock the file's users share", 1, 1, false,
         [](Invocation& call) { call.out << BuildLockName(LockNamePrefix, call.args[0]) << '\n'; }},
        {"lock-holders", "FILE", "print the processes that hold or wait for the lock of the file",
         1, 1, false,
         [](Invocation& call) {
           const std::vector<std::string> holders =
               os::Locks().DescribeHolders(BuildLockName(LockNamePrefix, call.args[0]));
           for (const std::string& line : holders) call.out << line << '\n';
           if (holders.empty()) call.out << "nobody holds the lock\n";
         }},
    });

}  // namespace
}  // namespace cli
