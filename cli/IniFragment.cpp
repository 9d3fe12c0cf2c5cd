/*
 * Reads an INI fragment line by line into a flat list of keys, each with its section and line
 * number, so that later messages can point at the input. The current section carries over from
 * line to line until the next header, and the first bad line raises, so the caller gets no partial
 * list.
 */
#include "IniFragment.h"

#include <string_view>

#include "classlib/Exceptions.h"

namespace cli {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

[[noreturn]] void RaiseAt(int line, const std::string& problem) {
  throw Exception(FragmentLine(line) + ": " + problem);
}

}  // namespace

std::string FragmentLine(int line) {
  return "Standard input, line " + std::to_string(line);
}

std::vector<FragmentKey> ReadIniFragment(std::istream& in, const std::string& firstSection) {
  std::vector<FragmentKey> keys;
  std::string section = firstSection;
  std::string text;
  for (int number = 1; std::getline(in, text); ++number) {
    if (!text.empty() && text.back() == '\r') text.pop_back();
    const std::string_view line = Trimmed(text);
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      // A lone "[" fails here too, as its last byte is no "]", so the line has at least two bytes
      // when both brackets are cut off.
      if (line.back() != ']') RaiseAt(number, "a section header must end with ']'");
      section = Trimmed(line.substr(1, line.size() - 2));
      if (section.empty()) RaiseAt(number, "the section name is empty");
      continue;
    }
    // The first "=" splits the line: "a=b=c" is key "a" with value "b=c".
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) RaiseAt(number, "neither [SECTION] nor KEY=VALUE");
    if (section.empty()) RaiseAt(number, "a key before any [SECTION], and no SECTION given");
    std::string_view value = Trimmed(line.substr(equals + 1));
    // The length test keeps a single quote mark from counting as both ends of a pair.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
    // The views point into `text`, which the next line overwrites, so the key and value are stored
    // as copies.
    keys.push_back(
        {section, std::string(Trimmed(line.substr(0, equals))), std::string(value), number});
  }
  return keys;
}

}  // namespace cli
