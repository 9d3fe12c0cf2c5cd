/*
 * Sorts the words into arguments, kept in order, and options, each kept once, in a single pass
 * that the first unknown option ends with UsageError.
 */
#include "CommandLine.h"

#include <cctype>

#include "Command.h"

namespace cli {
namespace {

bool IsDigit(char c) {
  // The cast matters: isdigit is undefined for a negative char.
  return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

bool IsOption(const std::string& word) {
  if (word.size() < 2 || word[0] != '-') return false;
  const bool negativeNumber =
      IsDigit(word[1]) || (word[1] == '.' && word.size() > 2 && IsDigit(word[2]));
  return !negativeNumber;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& words,
                             const std::set<std::string>& known) {
  CommandLine line;
  bool optionsEnded = false;
  for (const std::string& word : words) {
    // After "--" every word is an argument, even a second "--".
    if (optionsEnded || !IsOption(word)) {
      line.arguments.push_back(word);
    } else if (word == "--") {
      optionsEnded = true;
    } else if (word == "-h") {
      // Taken without looking in `known`.
      line.options.insert("--help");
    } else if (known.contains(word)) {
      line.options.insert(word);
    } else {
      throw UsageError("unknown option: " + word);
    }
  }
  return line;
}

}  // namespace cli
