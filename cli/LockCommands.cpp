// The lock a settings file is serialised by: which spellings of a path share one lock.
#include <ostream>

#include "Command.h"
#include "settings/SafeIniFiles.h"

namespace cli {
namespace {

const CommandGroup lockCommands(
    20, {
            {"lock-name", "FILE", "print the name of the lock the file's users share", 1, 1, false,
             [](Invocation& call) {
               call.out << BuildLockName(LockNamePrefix, call.args[0]) << '\n';
             }},
        });

}  // namespace
}  // namespace cli
