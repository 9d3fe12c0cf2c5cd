/*
 * Keeps the registered groups in a function's static, built at first use, so static CommandGroup
 * objects may register in whatever order they are constructed.
 */
#include "Command.h"

namespace cli {

std::vector<RegisteredGroup>& RegisteredGroups() {
  static std::vector<RegisteredGroup> groups;
  return groups;
}

CommandGroup::CommandGroup(int order, std::vector<Command> commands) {
  RegisteredGroups().push_back({order, std::move(commands)});
}

}  // namespace cli
