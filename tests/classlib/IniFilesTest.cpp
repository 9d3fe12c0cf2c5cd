// The INI base classes read name lists as the profile functions hand them out.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "classlib/IniFiles.h"
#include "os/ProfileStorage.h"

namespace {

using namespace std::string_literals;

// Hands out one name list as the profile functions lay it out, whatever is asked.
class NameList : public os::ProfileStorage {
 public:
  explicit NameList(std::string list) : list_(std::move(list)) {}

  std::uint32_t GetPrivateProfileStringA(const char*, const char*, const char*, char* buffer,
                                         std::uint32_t size, const char*) override {
    if (list_.size() + 1 >= size) {  // cut to the room, as the profile functions cut it
      std::memcpy(buffer, list_.data(), size - 2);
      buffer[size - 2] = buffer[size - 1] = '\0';
      return size - 2;
    }
    std::memcpy(buffer, list_.data(), list_.size());
    buffer[list_.size()] = '\0';
    return static_cast<std::uint32_t>(list_.size());  // without the last zero
  }
  bool WritePrivateProfileStringA(const char*, const char*, const char*, const char*) override {
    return false;
  }

 private:
  std::string list_;
  os::ScopedProfile installed_{*this};
};

TEST(IniFileNameLists, ReadToTheirLengthPastNamesThatAreEmpty) {
  // A line "=x" is listed as an empty name; the names after it belong to the list.
  struct Case {
    std::string list;
    std::vector<std::string> names;
  } cases[] = {
      {"A\0\0K\0K__$Count\0"s, {"A", "K", "K__$Count"}},
      {"\0K\0"s, {"K"}},
      {"A\0\0"s, {"A"}},
      {""s, {}},
  };
  for (const Case& c : cases) {
    NameList storage(c.list);
    TIniFile file("unused.ini");
    TStringList keys;
    keys.Add("stale");
    file.ReadSection("S", keys);
    EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.end()), c.names) << c.list.size();
    TStringList sections;
    file.ReadSectionNames(sections);
    EXPECT_EQ(std::vector<std::string>(sections.begin(), sections.end()), c.names);
  }
}

// A list that does not fit the first buffer is asked for again with more room until it does,
// also where the file's size, which tells how much room it could need, cannot be learned.
TEST(IniFileNameLists, AListLongerThanTheBufferIsReadWhole) {
  std::string list;
  std::vector<std::string> names;
  for (int n = 0; n < 5000; ++n) {
    names.push_back("Name" + std::to_string(n));
    list += names.back() + '\0';
  }
  NameList storage(list);
  TIniFile file("no-such-directory/unused.ini");
  TStringList keys;
  file.ReadSection("S", keys);
  EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.end()), names);
}

}  // namespace
