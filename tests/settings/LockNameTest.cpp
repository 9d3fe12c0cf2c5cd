// How a settings file's path becomes the name of its lock.
#include <gtest/gtest.h>

#include <string>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#include "RunProgram.h"
#include "TempDir.h"
#include "settings/FileLock.h"
#include "settings/SafeIniFiles.h"

namespace {

constexpr const char* kPrefix = "ini file lock mutex";

// `what` becomes part of the test's name, so it must differ between cases. `path` goes in as it
// stands, and `name` is the whole result, with the prefix. The control case gives lengths because
// its bytes are counted: 19 of prefix and 7 of path make 26.
struct NameCase {
  const char* what;
  std::string path;
  std::string name;
};

class LockName : public ::testing::TestWithParam<NameCase> {};

TEST_P(LockName, IsDerivedFromThePath) {
  EXPECT_EQ(BuildLockName(kPrefix, GetParam().path), GetParam().name);
}

// A run of backslashes becomes one underscore, but other reserved characters become one each:
// "C:\\\\cnf.ini" gives "c__cnf.ini", one underscore for the colon and one for both backslashes,
// while the two slashes in "/etc//Cnf.ini" stay two underscores.
INSTANTIATE_TEST_SUITE_P(
    Paths, LockName,
    ::testing::Values(
        NameCase{"windows", "C:\\WINDOWS\\cnf.ini", "ini file lock mutexc__windows_cnf.ini"},
        NameCase{"single", "C:\\cnf.ini", "ini file lock mutexc__cnf.ini"},
        NameCase{"doubled", "C:\\\\cnf.ini", "ini file lock mutexc__cnf.ini"},
        NameCase{"tripled", "C:\\\\\\cnf.ini", "ini file lock mutexc__cnf.ini"},
        NameCase{"runs", "\\\\\\\\srv\\\\share\\\\\\x.ini", "ini file lock mutex_srv_share_x.ini"},
        NameCase{"empty", "", "ini file lock mutex"},
        NameCase{"nine", "\"*/:<>?\\|", "ini file lock mutex_________"},
        NameCase{"kept", " !#$%&'()+,-.;=@[]^_`{}~", "ini file lock mutex !#$%&'()+,-.;=@[]^_`{}~"},
        NameCase{"control", std::string("a\x01\tb\n\x1F\x7F", 7),
                 std::string("ini file lock mutexa\x01\tb\n\x1F\x7F", 26)},
        NameCase{"cyrillic", "C:\\ЗЕЛВАРС\\Ёж.INI", "ini file lock mutexc__зелварс_ёж.ini"},
#ifdef _WIN32
        // Code page 1251: C3 is a capital, whose small letter is E3.
        NameCase{"other high", "\xC3\x89t\xE9\xFF", "ini file lock mutex\xE3\x89t\xE9\xFF"},
#else
        NameCase{"other high", "\xC3\x89t\xE9\xFF", "ini file lock mutex\xC3\x89t\xE9\xFF"},
#endif
        NameCase{"slashes", "/etc//Cnf.ini", "ini file lock mutex_etc__cnf.ini"}),
    [](const auto& info) {
      // GoogleTest takes only letters, digits and underscores in a parameter's name, so "other
      // high" is registered as "other_high".
      std::string name = info.param.what;
      for (char& c : name) c = c == ' ' ? '_' : c;
      return name;
    });

TEST(LockNameDerivation, PrefixKeepsItsCaseButNotItsReservedCharacters) {
  // The trailing blank of the prefix stays too, and the path's "X" is lowered although the
  // prefix's "L", "A" and "B" are not.
  EXPECT_EQ(BuildLockName("Lock:A\\\\B ", "X"), "Lock_A_B x");
}

TEST(LockNameDerivation, SpellingsThatShareALock) {
  const std::string name = BuildLockName(kPrefix, "c:\\windows\\cnf.ini");
  // The last two spellings could be different files. They share the lock because ':', '|', '?' and
  // '\\' all end as the underscore that the last path already contains; such files merely wait for
  // each other.
  for (const char* path : {"C:\\Windows\\CNF.INI", "C:\\\\WINDOWS\\\\\\cnf.ini",
                           "c:/windows/cnf.ini", "c:|windows?cnf.ini", "c_\\windows_cnf.ini"}) {
    EXPECT_EQ(BuildLockName(kPrefix, path), name) << path;
  }
}

TEST(LockNameDerivation, SpellingsThatDoNot) {
  const std::string name = BuildLockName(kPrefix, "C:\\WINDOWS\\cnf.ini");
  // A relative path is not completed to a full one, a trailing blank counts, and '.' and '-' are
  // kept, so none of these excludes a user of the full path.
  for (const char* path : {"cnf.ini", "WINDOWS\\cnf.ini", "C:\\WINDOWS\\cnf.ini ",
                           "C:\\WINDOWS.cnf.ini", "C:\\WINDOWS\\cnf-ini"}) {
    EXPECT_NE(BuildLockName(kPrefix, path), name) << path;
  }
}

// safeini shows the name, so an administrator can tell which spellings of a path are serialised.
TEST(LockNameCommand, PrintsTheLockNameOfAFile) {
  TempDir scratch;
#ifdef _WIN32
  const std::string file = "C:\\WINDOWS\\cnf.ini", name = "ini file lock mutexc__windows_cnf.ini";
#else
  const std::string file = "/etc/cnf.ini", name = "ini file lock mutex_etc_cnf.ini";
#endif
  const ProgramResult tool =
      RunProgram(SAFEINI_PATH, {"lock-name", file}, "", scratch.Path().string());
  EXPECT_EQ(tool.status, 0);
  EXPECT_EQ(tool.out, name + "\n");
}

TEST(LockNameCommand, WantsExactlyOneFile) {
  TempDir scratch;
  // No file and one file too many are both usage errors, reported with status 2.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"lock-name"}, std::vector<std::string>{"lock-name", "a", "b"}}) {
    EXPECT_EQ(RunProgram(SAFEINI_PATH, args, "", scratch.Path().string()).status, 2) << args.size();
  }
}

#ifndef _WIN32
// safeini names the process that holds a file's lock, so an administrator can find who keeps
// the others waiting.
TEST(LockHoldersCommand, NamesTheProcessThatHoldsTheLock) {
  TempDir scratch;
  const std::string file = (scratch.Path() / "cnf.ini").string();
  const std::string dir = scratch.Path().string();
  // Reading a key from a file that does not exist yet still succeeds, and leaves behind the lock
  // file that the open below needs, since it does not pass O_CREAT.
  ASSERT_EQ(RunProgram(SAFEINI_PATH, {"get", file, "S", "k"}, "", dir).status, 0);
  std::string name = RunProgram(SAFEINI_PATH, {"lock-name", file}, "", dir).out;
  // The command ends its output with a line break, which is no part of the name.
  name.pop_back();
  const std::string lockFile = "/run/lock/namedlock." + name;
  // O_CLOEXEC keeps the programs started below from inheriting the descriptor, and with it a share
  // in the lock.
  const int fd = open(lockFile.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0) << lockFile;
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  const ProgramResult held = RunProgram(SAFEINI_PATH, {"lock-holders", file}, "", dir);
  EXPECT_EQ(held.status, 0);
  // A search from position 0 that returns 0 is a prefix test: what follows the parenthesis is left
  // open. The expected pid is this test's own, as it took the lock itself.
  EXPECT_EQ(held.out.rfind(lockFile + ": held by pid " + std::to_string(getpid()) + " (", 0), 0u)
      << held.out;
  // Closing the one descriptor of this open file gives up its flock.
  close(fd);
  EXPECT_EQ(RunProgram(SAFEINI_PATH, {"lock-holders", file}, "", dir).out,
            "nobody holds the lock\n");
  // The lock file lies outside the scratch directory, so it has to be removed by hand.
  unlink(lockFile.c_str());
}
#endif

}  // namespace
