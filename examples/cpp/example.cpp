// Writes a settings file through the C++ interface of safeini and reads it back:
//   example-cpp FILE
#include <safeini/SafeIniFiles.h>

#include <iostream>
#include <string>

namespace {

const std::string kSection = "C++ example";

// 1200 numbered lines, CR LF after each: more than one chunk of 65532 bytes.
std::string LongText() {
  std::string text;
  for (int line = 1; line <= 1200; ++line) {
    text += "line " + std::to_string(line) + " of a long value written from C++, with = and ;\r\n";
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: example-cpp FILE\n";
    return 2;
  }
  try {
    TSafeIniFile file(argv[1]);
    const std::string text = LongText();
    file.WriteString(kSection, "Text", text);
    file.WriteFloat(kSection, "Ratio", 0.1);
    file.WriteInt(kSection, "Count", 7);
    const bool same = file.ReadString(kSection, "Text", "") == text;
    std::cout << "Text: " << text.size() << " bytes, " << (same ? "the same" : "DIFFERENT") << '\n'
              << "Ratio: " << file.ReadFloat(kSection, "Ratio", 0) << '\n'
              << "Count: " << file.ReadInt(kSection, "Count", 0) << '\n';

    // A number beyond the range of a double is an error of another class (EOverflow): the
    // unit's base class, Exception, catches them all.
    file.WriteString(kSection, "Huge", "1e999");
    try {
      file.ReadFloat(kSection, "Huge", 0);
      return 1;
    } catch (const Exception& error) {
      std::cout << "huge number: " << error.Message() << '\n';
    }

    TStringList keys;
    file.ReadValueNames(kSection, keys);
    std::cout << keys.Count() << " keys:";
    for (const std::string& key : keys) std::cout << ' ' << key;
    std::cout << '\n';

    // The unit's errors are exceptions with the chained message, caught by their class.
    try {
      file.WriteString("", "Key", "value");
      return 1;
    } catch (const EIniFileException& error) {
      std::cout << "empty section: " << error.Message() << '\n';
    }
    file.Flush();
    return same ? 0 : 1;
  } catch (const Exception& error) {
    std::cerr << error.Message() << '\n';
    return 1;
  }
}
