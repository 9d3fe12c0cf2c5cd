// safeini's own checks of names (delete's, merge --existing's) match names as the profile
// functions do: ASCII letters in any case, every other letter only as it is spelt.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RunProgram.h"
#include "TempDir.h"

namespace {

class NameMatching : public ::testing::Test {
 protected:
  ProgramResult Run(const std::vector<std::string>& args, const std::string& input = "") {
    return RunProgram(SAFEINI_PATH, args, input, dir.Path().string());
  }

  // The directory must be declared before ini, whose initializer calls dir.File: members are
  // initialized in the order of their declaration.
  TempDir dir;
  const std::string ini = dir.File("settings.ini");
  const std::string content = "[Раздел]\r\nКлюч=1\r\nAscii=2\r\n";
};

TEST_F(NameMatching, DeleteOfAnotherCaseOfACyrillicKeyLeavesIt) {
  WriteFileBytes(ini, content);
  const ProgramResult deleted = Run({"delete", ini, "Раздел", "КЛЮЧ"});
  // Deleting a key that is not found counts as success, so the unchanged bytes are what proves
  // that КЛЮЧ did not match Ключ.
  EXPECT_EQ(deleted.status, 0) << deleted.err;
  EXPECT_EQ(ReadFileBytes(ini), content);
  // The counterpart in ASCII letters: ASCII matches the stored Ascii, and the line goes.
  EXPECT_EQ(Run({"delete", ini, "Раздел", "ASCII"}).status, 0);
  EXPECT_EQ(ReadFileBytes(ini), "[Раздел]\r\nКлюч=1\r\n");
}

TEST_F(NameMatching, MergeOfExistingKeysFindsThemAsTheProfileFunctionsDo) {
  WriteFileBytes(ini, content);
  const ProgramResult cyrillic = Run({"merge", "--existing", ini, "Раздел"}, "КЛЮЧ=3\n");
  EXPECT_EQ(cyrillic.status, 1);
  EXPECT_NE(cyrillic.err.find("--existing: no key \"КЛЮЧ\""), std::string::npos) << cyrillic.err;
  // Here the key is spelt as stored and the section is not, so the error must name the section.
  const ProgramResult section = Run({"merge", "--existing", ini, "РАЗДЕЛ"}, "Ключ=3\n");
  EXPECT_NE(section.err.find("--existing: no section \"РАЗДЕЛ\""), std::string::npos)
      << section.err;
  EXPECT_EQ(ReadFileBytes(ini), content);
  EXPECT_EQ(Run({"merge", "--existing", ini, "Раздел"}, "ascii=3\n").status, 0);
  // The value is replaced in place, and the key keeps its stored spelling Ascii although the
  // fragment says ascii.
  EXPECT_EQ(ReadFileBytes(ini), "[Раздел]\r\nКлюч=1\r\nAscii=3\r\n");
}

}  // namespace
