// safeini: the settings-file unit for scripts and administrators. Every command goes through
// TSafeIniFile, so it takes the same lock and keeps the same stored form as the program.
#include <algorithm>
#include <iostream>
#include <new>
#include <optional>

#include "Command.h"
#include "StandardInput.h"
#include "classlib/Exceptions.h"
#include "os/StandardStreams.h"
#include "settings/SafeIniFiles.h"

namespace {

constexpr int kFailed = 1;
constexpr int kUsage = 2;

std::vector<const cli::Command*> AllCommands() {
  std::vector<const cli::RegisteredGroup*> groups;
  for (const auto& group : cli::RegisteredGroups()) groups.push_back(&group);
  std::stable_sort(groups.begin(), groups.end(),
                   [](const auto* a, const auto* b) { return a->order < b->order; });
  std::vector<const cli::Command*> commands;
  for (const auto* group : groups) {
    for (const auto& command : group->commands) commands.push_back(&command);
  }
  return commands;
}

void PrintUsage(std::ostream& out) {
  out << "Usage:\n";
  for (const cli::Command* command : AllCommands()) {
    std::string line = "  safeini " + std::string(command->acceptsPlain ? "[--plain] " : "") +
                       command->name + " " + command->arguments;
    line.resize(std::max<std::size_t>(line.size() + 2, 58), ' ');
    out << line << command->summary << '\n';
  }
  out << "  safeini --help\n"
         "  safeini --version\n\n"
         "--plain keeps a value in its key alone (no companion keys; a longer value is cut).\n"
         "Exit status: 0 done, 1 the operation failed (the reason goes to standard error),\n"
         "2 the command line was wrong.\n";
}

int UsageFailure(const std::string& problem) {
  std::cerr << "safeini: " << problem << "\n\n";
  PrintUsage(std::cerr);
  return kUsage;
}

}  // namespace

int main(int argc, char** argv) {
  // Values are bytes of the system's code page; line ends inside them are part of the value.
  os::UseBinaryStandardStreams();
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    PrintUsage(std::cout);
    return 0;
  }
  if (args.size() == 1 && args[0] == "--version") {
    std::cout << "safeini " << SAFEINI_VERSION << '\n';
    return 0;
  }
  bool plain = false;
  if (!args.empty() && args[0] == "--plain") {
    plain = true;
    args.erase(args.begin());
  }
  if (args.empty()) return UsageFailure("no command given");

  const auto commands = AllCommands();
  auto found = std::find_if(commands.begin(), commands.end(),
                            [&](const cli::Command* c) { return c->name == args[0]; });
  if (found == commands.end()) return UsageFailure("unknown command: " + args[0]);
  const cli::Command& command = **found;
  args.erase(args.begin());
  if (plain && !command.acceptsPlain) return UsageFailure("--plain does not apply to " + command.name);
  if (args.size() < command.minArgs || args.size() > command.maxArgs) {
    return UsageFailure("wrong number of arguments for " + command.name);
  }

  DefaultPlainMode = plain;
  cli::StandardInputBuffer inputBuffer;
  std::istream standardInput(&inputBuffer);
  cli::Invocation call{std::move(args), plain, standardInput, std::cout};
  try {
    command.run(call);
    std::cout.flush();
    return std::cout ? 0 : kFailed;
  } catch (const cli::UsageError& error) {
    return UsageFailure(error.what());
  } catch (const Exception& error) {
    std::cerr << error.Message() << '\n';
    return kFailed;
  } catch (const std::bad_alloc& error) {  // out of memory, or a file too large to hold
    std::cerr << error.what() << '\n';
    return kFailed;
  }
}
