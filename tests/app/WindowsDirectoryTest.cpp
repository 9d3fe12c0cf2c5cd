// The Windows directory: the platform call with its buffer contract, and the settings folder
// the window builds its path from.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

#include "common/tools.h"
#include "os/WindowsDirectory.h"

namespace {

// Sets WINDIR (or removes it) for one test and puts the old value back.
class WindowsDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* value = getenv("WINDIR")) saved_ = value;
  }
  void TearDown() override { Configure(saved_); }

  static void Configure(const std::optional<std::string>& value) {
    if (value) {
      setenv("WINDIR", value->c_str(), 1);
    } else {
      unsetenv("WINDIR");
    }
  }

 private:
  std::optional<std::string> saved_;
};

TEST_F(WindowsDirectoryTest, CopiesTheDirectoryWithoutASeparatorBehindItUnlessItIsTheRoot) {
  const struct {
    std::optional<std::string> configured;
    std::string path;
  } cases[] = {
      {std::nullopt, "/etc"},
      {"", "/etc"},
      {"/srv/windows", "/srv/windows"},
      {"/srv/windows/", "/srv/windows"},
      {"/srv/windows//", "/srv/windows"},
      {"/", "/"},
      {"//", "/"},
      {"relative/dir", "relative/dir"},
      {"/srv/ЗЕЛВАРС", "/srv/ЗЕЛВАРС"},
  };
  for (const auto& example : cases) {
    SCOPED_TRACE(example.configured.value_or("<unset>"));
    Configure(example.configured);
    char buffer[260];
    const std::uint32_t length = os::GetWindowsDirectoryA(buffer, sizeof buffer);
    EXPECT_EQ(length, example.path.size());
    EXPECT_EQ(std::string(buffer), example.path);
  }
}

TEST_F(WindowsDirectoryTest, AskingWithTooSmallABufferGivesTheSizeNeededAndLeavesItAlone) {
  Configure("/srv/windows");  // 12 bytes and the terminating zero
  const struct {
    std::uint32_t size;
    std::uint32_t result;
    std::string contents;
  } cases[] = {
      {0, 13, "untouched"},
      {12, 13, "untouched"},
      {13, 12, "/srv/windows"},
      {14, 12, "/srv/windows"},
  };
  for (const auto& example : cases) {
    SCOPED_TRACE(example.size);
    char buffer[32] = "untouched";
    EXPECT_EQ(os::GetWindowsDirectoryA(buffer, example.size), example.result);
    EXPECT_EQ(std::string(buffer), example.contents);
  }
  EXPECT_EQ(os::GetWindowsDirectoryA(nullptr, 0), 13u);
}

TEST_F(WindowsDirectoryTest, SettingsFolderIsTheDirectoryWithOneSeparatorBehindIt) {
  const std::string longPath = "/srv/" + std::string(300, 'w');
  const struct {
    std::optional<std::string> configured;
    std::string folder;
  } cases[] = {
      {std::nullopt, "/etc/"},
      {"/srv/windows/", "/srv/windows/"},
      // The root keeps its own separator and gets another, like a drive's root on Windows.
      {"/", "//"},
      // Longer than the 260 bytes first offered: asked again with the room it needs.
      {longPath, longPath + "/"},
  };
  for (const auto& example : cases) {
    SCOPED_TRACE(example.configured.value_or("<unset>").substr(0, 20));
    Configure(example.configured);
    EXPECT_EQ(WindowsDirectory(), example.folder);
  }
}

}  // namespace
