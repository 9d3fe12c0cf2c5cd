// How safeini takes the name of a settings file: a name without a directory is relative to
// the current directory, as with every command-line tool, on Windows too, where the profile
// functions would look for it in the Windows directory; and every spelling of one file's
// name gives it one lock.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "RunProgram.h"
#include "TempDir.h"

namespace {

class FileNames : public ::testing::Test {
 protected:
  FileNames() : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir.Path());
  }
  ~FileNames() override { std::filesystem::current_path(previous_); }

  ProgramResult Run(const std::vector<std::string>& args) {
    return RunProgram(SAFEINI_PATH, args, "", scratch.Path().string());
  }

  TempDir dir;
  TempDir scratch;

 private:
  std::filesystem::path previous_;
};

TEST_F(FileNames, NameWithoutDirectoryIsInTheCurrentDirectory) {
  ASSERT_EQ(Run({"set", "relative.ini", "S", "K", "v"}).status, 0);
  EXPECT_EQ(ReadFileBytes(dir.File("relative.ini")), "[S]\r\nK=v\r\n");
  EXPECT_EQ(Run({"get", "relative.ini", "S", "K"}).out, "v\n");
  EXPECT_EQ(Run({"get", dir.File("relative.ini"), "S", "K"}).out, "v\n");
}

TEST_F(FileNames, SpellingsOfOneFileShareItsLock) {
  const std::string name = Run({"lock-name", dir.File("cnf.ini")}).out;
  for (const char* spelling : {"cnf.ini", "./cnf.ini", ".//cnf.ini", "./././cnf.ini"}) {
    EXPECT_EQ(Run({"lock-name", spelling}).out, name) << spelling;
  }
}

}  // namespace
