// A key group: several keys written in one step.
#include <gtest/gtest.h>

#include "SettingsFixture.h"
#include "settings/KeyGroup.h"

namespace {

class KeyGroups : public SettingsFixture {};

// The group keeps the path it was given, so a temporary one serves as well as the object's.
TEST_F(KeyGroups, AGroupOutlivesThePathItWasGiven) {
  SKIP_WHERE_KEYS_ARE_WRITTEN_ONE_BY_ONE();
  TIniFile plain(path);
  {
    KeyGroup group{std::string(path)};
    plain.WriteString("S", "a", "1");
    plain.WriteString("S", "b", "2");
    EXPECT_EQ(FileText(), "") << "nothing reaches the file before the commit";
    group.Commit();
  }
  EXPECT_EQ(FileText(), "[S]\r\na=1\r\nb=2\r\n");
}

}  // namespace
