// Which file stands for a lock name on Linux.
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>

#include "os/posix/locks/LockFiles.h"

namespace {

using os::posix::LockFileName;

// One expected mapping: the raw lock name passed to LockFileName and the exact file name it must
// give, compared byte by byte.
struct FileNameCase {
  std::string lockName;
  std::string fileName;
};

class LockFileNaming : public ::testing::TestWithParam<FileNameCase> {};

TEST_P(LockFileNaming, EscapesWhatAFileNameCannotHoldOrWouldConfuse) {
  EXPECT_EQ(LockFileName(GetParam().lockName), GetParam().fileName);
}

// The control-byte case passes its length of 6, since a plain literal would end at the NUL and
// lose both it and the z. Bytes above 0x7F, even the lone \xFF, pass through unescaped.
INSTANTIATE_TEST_SUITE_P(
    Names, LockFileNaming,
    ::testing::Values(FileNameCase{"ini file lock mutexc__windows_cnf.ini",
                                   "namedlock.ini file lock mutexc__windows_cnf.ini"},
                      FileNameCase{"", "namedlock."}, FileNameCase{"a/b", "namedlock.a%2Fb"},
                      FileNameCase{"100%~", "namedlock.100%25%7E"},
                      FileNameCase{std::string("\x01\n\x1F\x7F\0z", 6),
                                   "namedlock.%01%0A%1F%7F%00z"},
                      FileNameCase{"..", "namedlock..."},
                      FileNameCase{"a\\b:c*d", "namedlock.a\\b:c*d"},
                      FileNameCase{"зелварс \xFF", "namedlock.зелварс \xFF"}));

TEST(LockFileNames, BothNamespacesLeadToTheMachineWideFile) {
  EXPECT_EQ(LockFileName("Global\\x"), LockFileName("x"));
  EXPECT_EQ(LockFileName("Local\\x"), LockFileName("x"));
  EXPECT_EQ(LockFileName("Global\\Local\\x"), "namedlock.Local\\x");
  EXPECT_EQ(LockFileName("global\\x"), "namedlock.global\\x");  // namespaces are spelt exactly
}

TEST(LockFileNames, DifferentNamesNeverShareAFile) {
  const std::string longName(400, 'n');
  // Escaping % itself keeps "a/b" (a%2Fb) apart from "a%2Fb" (a%252Fb). The 400-letter names share
  // their readable beginning, so only the digest separates them.
  const std::vector<std::string> names = {"a/b",
                                          "a%2Fb",
                                          "a_b",
                                          "a\\b",
                                          std::string("a\0b", 3),
                                          "a~b",
                                          "a%7Eb",
                                          longName,
                                          longName + "x",
                                          "x" + longName,
                                          longName.substr(0, 300) + "/" + longName,
                                          longName.substr(0, 300) + "%2F" + longName};
  std::set<std::string> files;
  for (const std::string& name : names) files.insert(LockFileName(name));
  // The set drops duplicates, so two names with the same file would make it smaller than the list.
  EXPECT_EQ(files.size(), names.size());
}

// Too long for a directory entry: a readable beginning, cut neither inside an escape nor inside a
// letter, then '~' and a digest of the whole name.
TEST(LockFileNames, LongNamesFitADirectoryEntry) {
  for (const std::string unit : {"a", "/", "ж", "€"}) {
    const std::string escaped = unit == "/" ? "%2F" : unit;
    // The range crosses the limit for each unit: with a NAME_MAX of 255, "a" still fits at 245
    // units (10 + 245), while "/" fits at 81 (253 bytes) and not at 82 (256).
    for (std::size_t units = 70; units < 300; ++units) {
      std::string name, whole = "namedlock.", expected;
      for (std::size_t i = 0; i < units; ++i) {
        name += unit;
        whole += escaped;
      }
      const std::string file = LockFileName(name);
      if (whole.size() <= NAME_MAX) {
        ASSERT_EQ(file, whole);
        continue;
      }
      ASSERT_LE(file.size(), static_cast<std::size_t>(NAME_MAX));
      ASSERT_EQ(file[file.size() - 17], '~') << unit << units;
      ASSERT_EQ(file.find_first_not_of("0123456789ABCDEF", file.size() - 16), std::string::npos);
      // Takes off the 10 bytes of "namedlock." in front and the 17 of '~' and digest behind.
      const std::string readable = file.substr(10, file.size() - 27);
      while (expected.size() < readable.size()) expected += escaped;
      // The expected text grows by whole units only, so a cut after "%2F%" would be compared with
      // "%2F%2F" and fail.
      ASSERT_EQ(readable, expected) << unit << units;
    }
  }
}

}  // namespace
