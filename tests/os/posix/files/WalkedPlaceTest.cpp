// Every step of a write, and of the put-back of a write cut off in place, acts in the
// directory that the walk of the path opened: a directory of the path renamed, and a link to
// another directory put in its place between the walk and the act, changes nothing of what the
// act reaches. And the walk itself follows links of other accounts in sticky directories
// nowhere in the path, for reads as for writes.

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "EngineTest.h"
#include "os/posix/files/AtomicFile.h"
#include "os/posix/files/UndoCopies.h"
#include "os/posix/files/FilePaths.h"

namespace {

using os::ini::FilePlace;

constexpr const char* kMine = "[s]\r\nk=mine\r\n";
constexpr const char* kElsewhere = "[s]\r\nk=elsewhere\r\n";

class SwappedDirectoryTest : public EngineTest {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(dir_.Path() / "sub");
    std::filesystem::create_directory(dir_.Path() / "elsewhere");
    WriteFileBytes(dir_.File("sub/test.ini"), kMine);
    WriteFileBytes(dir_.File("elsewhere/test.ini"), kElsewhere);
  }

  // Walks to sub/test.ini, then renames sub and puts a link to elsewhere in its place.
  void WalkThenSwap() {
    ASSERT_EQ(os::ini::OpenPlace(dir_.File("sub/test.ini"), place_), 0);
    ASSERT_TRUE(place_.status);
    std::filesystem::rename(dir_.Path() / "sub", dir_.Path() / "old");
    std::filesystem::create_directory_symlink(dir_.Path() / "elsewhere", dir_.Path() / "sub");
  }

  void ExpectOnlyTheWalkedFileIs(const std::string& bytes) {
    EXPECT_EQ(ReadFileBytes(dir_.File("old/test.ini")), bytes);
    EXPECT_EQ(ReadFileBytes(dir_.File("elsewhere/test.ini")), kElsewhere);
  }

  FilePlace place_;
};

TEST_F(SwappedDirectoryTest, ReplacementLandsInTheWalkedDirectory) {
  WalkThenSwap();
  ASSERT_EQ(os::ini::ReplaceFile(place_, "[s]\r\nk=new\r\n", &*place_.status).error, 0);
  ExpectOnlyTheWalkedFileIs("[s]\r\nk=new\r\n");
}

// A file with a second name is written in place, beside a copy of its old content.
TEST_F(SwappedDirectoryTest, WriteInPlaceLandsInTheWalkedDirectory) {
  ASSERT_EQ(link(dir_.File("sub/test.ini").c_str(), dir_.File("second.ini").c_str()), 0);
  WalkThenSwap();
  ASSERT_EQ(os::ini::ReplaceFile(place_, "[s]\r\nk=new\r\n", &*place_.status).error, 0);
  ExpectOnlyTheWalkedFileIs("[s]\r\nk=new\r\n");
  EXPECT_FALSE(std::filesystem::exists(dir_.Path() / "elsewhere" / ".test.ini.undo"));
}

TEST_F(SwappedDirectoryTest, PutBackLandsInTheWalkedDirectory) {
  struct stat file {};
  ASSERT_EQ(stat(dir_.File("sub/test.ini").c_str(), &file), 0);
  const std::string old = "[s]\r\nk=old\r\n";
  const std::string header = "safeini-undo " + std::to_string(file.st_dev) + " " +
                             std::to_string(file.st_ino) + " " + std::to_string(old.size()) + "\n";
  WriteFileBytes(dir_.File("sub/.test.ini.undo"), header + old);
  WalkThenSwap();
  ASSERT_EQ(os::ini::FinishInterruptedWrite(place_), 0);
  ExpectOnlyTheWalkedFileIs(old);
  EXPECT_FALSE(std::filesystem::exists(dir_.Path() / "old" / ".test.ini.undo"));
}

// The kernel's fs.protected_symlinks rule, at every component and for reads as for writes: in
// a sticky world-writable directory a link is followed only when it belongs to the one who
// follows it or to the directory's owner.
TEST_F(EngineTest, LinksOfOtherAccountsInStickyDirectoriesAreFollowedNowhere) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make links of other accounts";
  const std::string sticky = dir_.File("sticky");
  ASSERT_EQ(mkdir(sticky.c_str(), 0777), 0);
  ASSERT_EQ(chmod(sticky.c_str(), 01777), 0);
  std::filesystem::create_directory(dir_.Path() / "private");
  const std::string target = dir_.File("private/test.ini");
  WriteFileBytes(target, "[s]\r\nk=0\r\n");
  struct Case {
    const char* what;
    std::string link, linked, path;
  };
  for (const Case& tried : {
           Case{"the file", sticky + "/file.ini", target, sticky + "/file.ini"},
           Case{"a directory", sticky + "/dir", dir_.File("private"), sticky + "/dir/test.ini"},
       }) {
    for (uid_t owner : {uid_t{65534}, uid_t{0}}) {
      std::filesystem::remove(tried.link);
      ASSERT_EQ(symlink(tried.linked.c_str(), tried.link.c_str()), 0);
      ASSERT_EQ(lchown(tried.link.c_str(), owner, owner), 0);
      const bool followed = owner == 0;
      EXPECT_EQ(Call("s", "k", "none", 16, tried.path).returned, followed ? 1u : 4u)
          << tried.what << ", link of " << owner;
      const WriteResult result = Write("s", "k", "1", tried.path);
      EXPECT_EQ(result.ok, followed) << tried.what << ", link of " << owner;
      if (!followed) {
        EXPECT_EQ(result.error, static_cast<std::uint32_t>(EACCES));
      }
      EXPECT_EQ(ReadFileBytes(target), followed ? "[s]\r\nk=1\r\n" : "[s]\r\nk=0\r\n");
      WriteFileBytes(target, "[s]\r\nk=0\r\n");
    }
  }
}

// A file read once is taken from memory while it stays as it was; a link of another account
// put on the way since then leads nowhere, however fresh the memory.
TEST_F(EngineTest, LinkPutOnTheWayAfterAReadLeadsNowhere) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make links of other accounts";
  const std::string sticky = dir_.File("sticky");
  ASSERT_EQ(mkdir(sticky.c_str(), 0777), 0);
  ASSERT_EQ(chmod(sticky.c_str(), 01777), 0);
  std::filesystem::create_directory(sticky + "/dir");
  std::filesystem::create_directory(dir_.Path() / "private");
  WriteFileBytes(sticky + "/dir/test.ini", "[s]\r\nk=mine\r\n");
  WriteFileBytes(dir_.File("private/test.ini"), "[s]\r\nk=secret\r\n");
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // old enough to be kept
  const std::string path = sticky + "/dir/test.ini";
  EXPECT_EQ(Call("s", "k", "none", 16, path).buffer.substr(0, 4), "mine");
  std::filesystem::rename(sticky + "/dir", sticky + "/old");
  ASSERT_EQ(symlink(dir_.File("private").c_str(), (sticky + "/dir").c_str()), 0);
  ASSERT_EQ(lchown((sticky + "/dir").c_str(), 65534, 65534), 0);
  EXPECT_EQ(Call("s", "k", "none", 16, path).buffer.substr(0, 4), "none");
}

}  // namespace
