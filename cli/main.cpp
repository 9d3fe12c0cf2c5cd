// safeini: the settings-file unit for scripts and administrators. Every command goes through
// TSafeIniFile, so it takes the same lock and keeps the same stored form as the program.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>

#include "Command.h"
#include "CommandLine.h"
#include "StandardInput.h"
#include "classlib/Exceptions.h"
#include "os/FullPath.h"
#include "os/StandardStreams.h"
#include "settings/SafeIniFiles.h"
#include "settings/UnitSettings.h"

namespace {

constexpr int kDone = 0;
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
    std::string line =
        "  safeini " + std::string(command->acceptsPlain ? "[--plain] " : "") + command->name;
    for (const std::string& option : command->options) line += " [" + option + "]";
    line += " " + command->arguments;
    line.resize(std::max<std::size_t>(line.size() + 2, 58), ' ');
    out << line << command->summary << '\n';
  }
  out << "  safeini --help\n"
         "  safeini --version\n\n"
         "get prints DEFAULT when the file, section or key is absent or the file cannot\n"
         "be read. merge reads [SECTION] headers and KEY=VALUE lines; lines before the first\n"
         "header go to SECTION. --existing writes nothing unless every section and key of\n"
         "the input is already in the file. --plain keeps a value in its key alone (no\n"
         "companion keys; a value is cut after 65532 bytes as stored, a line break stored\n"
         "as 6 bytes).\n"
         "Options may stand anywhere before \"--\"; every word after it is an argument, so a\n"
         "FILE or VALUE may begin with \"-\". A minus sign before a digit, or before a point\n"
         "and a digit, is a number.\n"
         "Exit status: 0 done, 1 the operation failed (the reason goes to standard error),\n"
         "2 the command line was wrong.\n";
}

int UsageFailure(const std::string& problem) {
  std::cerr << "safeini: " << problem << "\n\n";
  PrintUsage(std::cerr);
  return kUsage;
}

// Output that never reached its file is a failure like any other: a script must not take a
// cut list for the whole one.
int FinishOutput(int status) {
  errno = 0;
  std::cout.flush();
  const bool flushed = std::fflush(stdout) == 0;
  const int error = errno;
  if (std::cout && flushed && !std::ferror(stdout)) return status;
  std::cerr << "Unable to write to standard output: " << std::strerror(error ? error : EIO) << '\n';
  return kFailed;
}

// The tool's own options, and every command's.
std::set<std::string> KnownOptions() {
  std::set<std::string> known = {"--plain", "--help", "--version"};
  for (const cli::Command* command : AllCommands()) {
    known.insert(command->options.begin(), command->options.end());
  }
  return known;
}

int Run(const std::vector<std::string>& words) {
  const cli::CommandLine line = cli::ParseCommandLine(words, KnownOptions());
  if (line.options.contains("--help")) {
    PrintUsage(std::cout);
    return kDone;
  }
  if (line.options.contains("--version")) {
    std::cout << "safeini " << SAFEINI_VERSION << '\n';
    return kDone;
  }
  std::vector<std::string> args = line.arguments;
  if (args.empty()) throw cli::UsageError("no command given");
  const auto commands = AllCommands();
  auto found = std::find_if(commands.begin(), commands.end(),
                            [&](const cli::Command* c) { return c->name == args[0]; });
  if (found == commands.end()) throw cli::UsageError("unknown command: " + args[0]);
  const cli::Command& command = **found;
  args.erase(args.begin());

  cli::StandardInputBuffer inputBuffer;
  std::istream standardInput(&inputBuffer);
  // A read error of standard input must leave as itself, not as an end of the input.
  standardInput.exceptions(std::ios::badbit);
  cli::Invocation call{std::move(args), false, standardInput, std::cout};
  for (const std::string& option : line.options) {
    if (option == "--plain" && command.acceptsPlain) {
      call.plain = true;
    } else if (std::ranges::find(command.options, option) != command.options.end()) {
      call.options.insert(option);
    } else {
      throw cli::UsageError(option + " does not apply to " + command.name);
    }
  }
  if (call.args.size() < command.minArgs || call.args.size() > command.maxArgs) {
    throw cli::UsageError("wrong number of arguments for " + command.name);
  }
  // A settings file named without a directory is, for the profile functions of Windows, one
  // in the Windows directory; for a command-line tool's user it is one in the current
  // directory. The full name says which, on both systems, and gives the file one lock name
  // however it was spelt.
  if (command.arguments.starts_with("FILE")) call.args[0] = os::FullPathName(call.args[0]);
  DefaultPlainMode = call.plain;
  command.run(call);
  return kDone;
}

}  // namespace

int main(int argc, char** argv) {
  // Values are bytes of the system's code page; line ends inside them are part of the value.
  os::SetUpStandardStreams();
  int status;
  try {
    status = Run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const cli::UsageError& error) {
    return UsageFailure(error.what());
  } catch (const Exception& error) {
    std::cerr << error.Message() << '\n';
    status = kFailed;
  } catch (const std::bad_alloc& error) {  // out of memory
    std::cerr << error.what() << '\n';
    status = kFailed;
  }
  return FinishOutput(status);
}
