// What other accounts meet: these tests run parts of themselves as another account, which
// shares the file's lock with them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ios>

#include "SettingsFixture.h"

namespace {

class OtherAccount : public SettingsFixture {};

// A file this account may not read reads as a missing one, and the object tells which it was.
TEST_F(OtherAccount, AFileThisAccountMayNotReadReadsAsMissingAndSaysSo) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another account";
  ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
  WriteFileBytes(path, "[S]\r\nK=v\r\n");
  for (const mode_t mode : {0600, 0644}) {
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (setgid(65534) != 0 || setuid(65534) != 0) _exit(99);
      try {
        TSafeIniFile file(path);
        const bool denied = mode == 0600;
        _exit(file.ReadString("S", "K", "default") == (denied ? "default" : "v") &&
                      file.ReadDenied() == denied
                  ? 0
                  : 1);
      } catch (const std::exception& error) {
        fprintf(stderr, "%s\n", error.what());
        _exit(2);
      }
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << std::oct << mode;
  }
  EXPECT_FALSE(TSafeIniFile(path).ReadDenied()) << "root may read it";
}

}  // namespace
