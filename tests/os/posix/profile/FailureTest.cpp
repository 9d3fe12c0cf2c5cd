// Writes that must fail, with the error code the layer above decides by, and leave the file
// as it was.

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

#include "EngineTest.h"

namespace {

// One refused call and the error it must give. A null `text` asks for the key's deletion, and a
// null `key` as well for the section's erasure; an empty string is a name, and a bad one.
struct RefusalCase {
  const char* name;
  const char* section;
  const char* key;
  const char* text;
  std::uint32_t error;
};

class RefusalTest : public EngineTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusalTest, RefusedWithoutTouchingFile) {
  const RefusalCase& c = GetParam();
  const std::string before = "[s]\r\nk=1\r\n";
  Given(before);
  WriteResult result = Write(c.section, c.key, c.text);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error, c.error);
  EXPECT_EQ(Bytes(), before);
  // Both codes used in the table, EINVAL and ENOENT, must count as permanent, unlike the EISDIR of
  // a directory in the file's place.
  EXPECT_TRUE(os::IsPermanentWriteError(result.error));
}

// Line breaks are refused because the text would spill into lines of its own: key "k\n[x]" would
// start a section [x]. Key " [h" with value "a]" is harmless in each part, but joined it gives "
// [h=a]", which reads as a header. The closing lambda turns `name` into the test's suffix, so
// names must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    BadArguments, RefusalTest,
    ::testing::Values(RefusalCase{"EmptySection", "", "k", "v", EINVAL},
                      RefusalCase{"BlankSection", " \t", "k", "v", EINVAL},
                      RefusalCase{"EmptyKey", "s", "", "v", EINVAL},
                      RefusalCase{"BlankKey", "s", "  ", "v", EINVAL},
                      RefusalCase{"EmptyKeyDelete", "s", "", nullptr, EINVAL},
                      RefusalCase{"EmptySectionErase", "", nullptr, nullptr, EINVAL},
                      RefusalCase{"LfInSection", "s\nx", "k", "v", EINVAL},
                      RefusalCase{"CrInSectionErase", "s\r", nullptr, nullptr, EINVAL},
                      RefusalCase{"LfInKey", "s", "k\n[x]", "v", EINVAL},
                      RefusalCase{"CrInKeyDelete", "s", "k\r", nullptr, EINVAL},
                      RefusalCase{"LfInValue", "s", "k", "line1\nline2", EINVAL},
                      RefusalCase{"CrInValue", "s", "k", "line1\r", EINVAL},
                      RefusalCase{"EqualsInKey", "s", "k=x", "v", EINVAL},
                      RefusalCase{"KeyThatWouldBeHeader", "s", "[h]", "v", EINVAL},
                      RefusalCase{"KeyAndValueThatWouldBeHeader", "s", " [h", "a]", EINVAL},
                      RefusalCase{"NoSectionWithText", nullptr, "k", "v", ENOENT},
                      RefusalCase{"NoSectionDelete", nullptr, "k", nullptr, ENOENT},
                      RefusalCase{"NoSectionNoKeyWithText", nullptr, nullptr, "v", ENOENT}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

// No file is given first, so a refusal that came after creating one would show here.
TEST_F(EngineTest, NoSectionCreatesNoFile) {
  EXPECT_FALSE(Write(nullptr, "k", "v").ok);
  EXPECT_FALSE(std::filesystem::exists(Path()));
}

// Every form of write, the flush included, on a path whose directory is not there.
TEST_F(EngineTest, PathErrors) {
  // 300 bytes is over the 255 that Linux file systems commonly allow for one name.
  const std::string longName(300, 'n');
  // A regular file used as a directory in the path gives ENOTDIR rather than ENOENT.
  WriteFileBytes(dir_.File("plain"), "x");
  const struct {
    std::string path;
    std::uint32_t error;
  } cases[] = {{dir_.File("missing/test.ini"), ENOENT},
               {dir_.File("plain/test.ini"), ENOTDIR},
               {dir_.File(longName), ENAMETOOLONG}};
  // In order: set a key, delete a key, erase a section, flush. The deletions must report the
  // path's error too, rather than succeed because there is nothing to delete.
  const WriteCall calls[] = {
      {"s", "k", "v"}, {"s", "k", nullptr}, {"s", nullptr, nullptr}, {nullptr, nullptr, nullptr}};
  for (const auto& c : cases) {
    for (const WriteCall& call : calls) {
      WriteResult result = Write(call.section, call.key, call.text, c.path);
      EXPECT_FALSE(result.ok) << c.path;
      EXPECT_EQ(result.error, c.error) << c.path;
    }
  }
}

// A directory in the file's place: access denied, which the layer above retries, as Windows'.
TEST_F(EngineTest, DirectoryInPlaceOfFile) {
  ASSERT_TRUE(std::filesystem::create_directory(Path()));
  for (const WriteCall& call :
       {WriteCall{"s", "k", "v"}, WriteCall{"s", "k", nullptr}, WriteCall{"s", nullptr, nullptr}}) {
    WriteResult result = Write(call.section, call.key, call.text);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, static_cast<std::uint32_t>(EISDIR));
    EXPECT_FALSE(os::IsPermanentWriteError(result.error));
  }
  // The refused writes must neither replace the directory nor leave anything inside it.
  EXPECT_TRUE(std::filesystem::is_directory(Path()));
  EXPECT_TRUE(std::filesystem::is_empty(Path()));
}

TEST_F(EngineTest, ReadOnlyFileRefusesChange) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write any file";
  const std::string before = "[s]\r\nk=1\r\n";
  Given(before);
  // Only the file loses its write bits. Renaming a new file over it would need permission on the
  // directory alone, so the refusal has to come from the file's own mode.
  ASSERT_EQ(chmod(Path().c_str(), 0444), 0);
  WriteResult result = Write("s", "k", "2");
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error, static_cast<std::uint32_t>(EACCES));
  EXPECT_TRUE(Write("s", "k", "1").ok) << "a write that changes nothing needs no permission";
  EXPECT_EQ(Bytes(), before);
}

// A write the file system refuses halfway (here: over the file size limit) leaves the old
// file whole and no temporary file behind. Runs in a child, which may lower its limit.
TEST_F(EngineTest, FailedWriteLeavesOldFile) {
  const std::string before = "[s]\r\nk=1\r\n";
  Given(before);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The default action of SIGXFSZ ends the process; with the signal ignored, the write past the
    // limit fails with EFBIG instead.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{100, 100};
    setrlimit(RLIMIT_FSIZE, &limit);
    // The new text would take 1009 bytes against a limit of 100, while the old file has 10.
    WriteResult result = Write("s", "k", std::string(1000, 'v').c_str());
    // The verdict travels as the exit code, since a failed expectation in the child would not
    // reach the parent's results. _exit also skips the exit handlers inherited from the parent.
    _exit(!result.ok && result.error == EFBIG ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(Bytes(), before);
  // The one entry is the file itself; a leftover temporary file would make it two.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.Path()), {}), 1);
}

TEST_F(EngineTest, SymbolicLinkLoop) {
  // Each link's target is relative to the directory of the link, so a.ini and b.ini lead to each
  // other and no real file is ever reached.
  std::filesystem::create_symlink("b.ini", dir_.File("a.ini"));
  std::filesystem::create_symlink("a.ini", dir_.File("b.ini"));
  WriteResult result = Write("s", "k", "v", dir_.File("a.ini"));
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error, static_cast<std::uint32_t>(ELOOP));
}

}  // namespace
