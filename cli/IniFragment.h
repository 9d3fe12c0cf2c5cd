#pragma once
// An INI fragment as `merge` reads it: section headers and KEY=VALUE lines.

#include <istream>
#include <string>
#include <vector>

namespace cli {

struct FragmentKey {
  std::string section;
  std::string key;
  std::string value;
  int line;  // where it stands in the input, from 1
};

// Reads the fragment to its end. Lines end in LF or CR LF; blank lines and lines whose first
// non-blank byte is ';' or '#' are skipped. "[NAME]" opens a section. In "KEY = VALUE" the
// blanks around the key and the value are dropped, and one pair of double quotes around the
// value is taken off, so that a value may begin or end with blanks. Lines before the first
// header belong to `firstSection`; when it is empty they are an error. Any other line is an
// error: Exception names the line's number.
std::vector<FragmentKey> ReadIniFragment(std::istream& in, const std::string& firstSection);

// "Standard input, line N": where messages about a line of the fragment say it stands.
std::string FragmentLine(int line);

}  // namespace cli
