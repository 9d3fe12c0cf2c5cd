#pragma once
// The command line as GNU tools read it: options may stand anywhere among the arguments, "--"
// ends them, and a lone "-" or a negative number (a minus sign before a digit, or before a
// point and a digit: "-5", "-.5") is an argument.

#include <set>
#include <string>
#include <vector>

namespace cli {

struct CommandLine {
  std::vector<std::string> arguments;  // the command's name first
  std::set<std::string> options;       // as given, "-h" spelled "--help"
};

// Raises UsageError naming an option that is not among `known`.
CommandLine ParseCommandLine(const std::vector<std::string>& words,
                             const std::set<std::string>& known);

}  // namespace cli
