#pragma once
// Runs one of safeini's commands in this process, as the tool would after reading its command
// line, so that a test can put a failing profile storage under it.

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/Command.h"

// What the command printed; its errors pass through.
inline std::string RunCommand(const std::string& name, const std::vector<std::string>& args,
                              const std::string& input = "",
                              const std::set<std::string>& options = {}) {
  for (const auto& group : cli::RegisteredGroups()) {
    for (const cli::Command& command : group.commands) {
      if (command.name != name) continue;
      EXPECT_GE(args.size(), command.minArgs);
      EXPECT_LE(args.size(), command.maxArgs);
      std::istringstream in(input);
      std::ostringstream out;
      cli::Invocation call{args, false, in, out, options};
      command.run(call);
      return out.str();
    }
  }
  ADD_FAILURE() << "no command " << name;
  return {};
}
