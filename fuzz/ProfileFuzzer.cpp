// The profile functions fed any bytes as a settings file. Each read must stay inside its
// buffer and end with the zeros it promises; a key write must read back and leave every
// other section's keys as they were. Any crash or sanitizer report is a finding too.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TempDir.h"
#include "os/ProfileStorage.h"

namespace {

void Expect(bool holds, const char* promise) {
  if (holds) return;
  std::fprintf(stderr, "broken: %s\n", promise);
  std::abort();
}

// A directory of its own for the file, removed when the run ends.
const TempDir scratch;
const std::string scratchFile = scratch.File("fuzz.ini");

constexpr std::uint32_t kListSize = 16384;
constexpr std::size_t kNamesChecked = 8;

// The names of a list (section null: the sections), read into a buffer of exactly `size`
// bytes (3 or more) so that the address sanitizer sees any write beyond it.
std::vector<std::string> Names(const char* section, std::uint32_t size) {
  std::vector<char> buffer(size, 'x');
  const std::uint32_t length = os::SystemProfile().GetPrivateProfileStringA(
      section, nullptr, nullptr, buffer.data(), size, scratchFile.c_str());
  Expect(length + 2 <= size, "a name list fits its buffer with its closing zero");
  Expect(buffer[length] == '\0', "a name list ends with a zero");
  std::vector<std::string> names;
  for (std::uint32_t at = 0; at < length;) {
    std::string name(buffer.data() + at);
    at += static_cast<std::uint32_t>(name.size()) + 1;
    names.push_back(std::move(name));
  }
  return names;
}

std::string Value(const char* section, const char* key, std::uint32_t size) {
  std::vector<char> buffer(size, 'x');
  const std::uint32_t length = os::SystemProfile().GetPrivateProfileStringA(
      section, key, "", buffer.data(), size, scratchFile.c_str());
  if (size == 0) {
    Expect(length == 0, "no room gives nothing");
    return {};
  }
  Expect(length < size && buffer[length] == '\0', "a value fits its buffer with its zero");
  return std::string(buffer.data(), length);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::ofstream(scratchFile.c_str(), std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  // Small buffers, chosen by the input, for reads that must be cut.
  const std::uint32_t smallValue = size > 0 ? data[0] % 12 : 0;
  const std::uint32_t smallList = 3 + smallValue;

  const std::vector<std::string> sections = Names(nullptr, kListSize);
  Names(nullptr, smallList);
  std::vector<std::vector<std::string>> keysBefore;
  for (std::size_t s = 0; s < sections.size() && s < kNamesChecked; ++s) {
    const char* section = sections[s].c_str();
    keysBefore.push_back(Names(section, kListSize));
    Names(section, smallList);
    for (std::size_t k = 0; k < keysBefore.back().size() && k < kNamesChecked; ++k) {
      const char* key = keysBefore.back()[k].c_str();
      const std::string whole = Value(section, key, kListSize);
      Expect(Value(section, key, smallValue) == whole.substr(0, smallValue ? smallValue - 1 : 0),
             "a cut value is the start of the whole value");
    }
  }

  const std::string writtenSection = "fuzz section";
  // A Unicode file with an odd last byte could not be written back whole: it is left alone.
  const bool oddUnicodeFile = size >= 2 && data[0] == 0xFF && data[1] == 0xFE && size % 2 != 0;
  const bool written = os::SystemProfile().WritePrivateProfileStringA(
      writtenSection.c_str(), "fuzz key", "fuzz value", scratchFile.c_str());
  Expect(written != oddUnicodeFile,
         "a key can be written into any file but a Unicode file with an odd last byte");
  if (!written) return 0;
  Expect(Value(writtenSection.c_str(), "fuzz key", kListSize) == "fuzz value",
         "a written key reads back");
  for (std::size_t s = 0; s < keysBefore.size(); ++s) {
    if (os::FoldedProfileName(sections[s]) == writtenSection) continue;
    Expect(Names(sections[s].c_str(), kListSize) == keysBefore[s],
           "a write keeps the other sections' keys");
  }
  return 0;
}
