#pragma once
// The commands of safeini. Each group of commands lives in a file of its own and registers
// itself with a static CommandGroup, so the tool grows without a central list.

#include <functional>
#include <iosfwd>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace cli {

// The arguments of one command after its name, and where it reads and writes.
struct Invocation {
  std::vector<std::string> args;
  bool plain = false;  // --plain was given
  std::istream& in;
  std::ostream& out;
  std::set<std::string> options = {};  // the command's own options that were given
};

struct Command {
  std::string name;
  std::string arguments;  // as the usage shows them, e.g. "FILE SECTION KEY [DEFAULT]"
  std::string summary;    // what it does, one line
  std::size_t minArgs;
  std::size_t maxArgs;
  bool acceptsPlain;  // whether --plain may stand before it
  std::function<void(Invocation&)> run;
  std::vector<std::string> options = {};  // its own options, beyond --plain
};

// Bad arguments that the argument count does not catch (a value of the wrong form): the
// tool prints the message and its usage and exits 2.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Registers its commands; `order` places the group in the usage text.
class CommandGroup {
 public:
  CommandGroup(int order, std::vector<Command> commands);
};

struct RegisteredGroup {
  int order;
  std::vector<Command> commands;
};
std::vector<RegisteredGroup>& RegisteredGroups();

}  // namespace cli
