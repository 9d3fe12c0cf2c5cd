// What a write keeps of the file besides its text: permissions, owner, a symbolic link, the
// time stamp of a file it need not change; and what the flush does.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "EngineTest.h"

namespace {

struct stat StatusOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
  return status;
}

// Only the files a test made itself: no temporary file may stay behind.
std::size_t EntriesIn(const std::filesystem::path& directory) {
  return static_cast<std::size_t>(
      std::distance(std::filesystem::directory_iterator(directory), {}));
}

TEST_F(EngineTest, PermissionBitsKept) {
  for (mode_t mode : {0600, 0640, 0604, 0666, 02640}) {
    Given("[s]\r\nk=0\r\n");
    ASSERT_EQ(chmod(Path().c_str(), mode), 0);
    ASSERT_TRUE(Write("s", "k", std::to_string(mode).c_str()).ok);
    EXPECT_EQ(StatusOf(Path()).st_mode & 07777, mode);
  }
}

TEST_F(EngineTest, NewFileModeFollowsUmask) {
  mode_t old = umask(027);
  WriteResult result = Write("s", "k", "v");
  umask(old);
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(StatusOf(Path()).st_mode & 07777, 0640u);
}

// As root the owner can be given away; as anyone else the file is ours and stays so.
TEST_F(EngineTest, OwnerKept) {
  Given("[s]\r\nk=0\r\n");
  const uid_t owner = geteuid() == 0 ? 12345 : geteuid();
  const gid_t group = geteuid() == 0 ? 23456 : getegid();
  ASSERT_EQ(chown(Path().c_str(), owner, group), 0);
  ASSERT_TRUE(Write("s", "k", "1").ok);
  struct stat status = StatusOf(Path());
  EXPECT_EQ(status.st_uid, owner);
  EXPECT_EQ(status.st_gid, group);
}

TEST_F(EngineTest, SymbolicLinksStayAndTargetChanges) {
  std::filesystem::create_directories(dir_.Path() / "real" / "deep");
  const std::string target = dir_.File("real/deep/target.ini");
  WriteFileBytes(target, "[s]\r\nk=0\r\n");
  // settings.ini -> real/hop.ini -> deep/target.ini (each relative to its own link)
  std::filesystem::create_symlink("deep/target.ini", dir_.File("real/hop.ini"));
  std::filesystem::create_symlink("real/hop.ini", dir_.File("settings.ini"));
  const std::string link = dir_.File("settings.ini");

  ASSERT_TRUE(Write("s", "k", "1", link).ok);
  ASSERT_TRUE(Write("t", "k", "2", link).ok);
  EXPECT_TRUE(S_ISLNK(StatusOf(link).st_mode));
  EXPECT_TRUE(S_ISLNK(StatusOf(dir_.File("real/hop.ini")).st_mode));
  EXPECT_EQ(ReadFileBytes(target), "[s]\r\nk=1\r\n[t]\r\nk=2\r\n");
  EXPECT_EQ(Call("t", "k", nullptr, 3, link).buffer, std::string("2\0#", 3));
  EXPECT_TRUE(Write(nullptr, nullptr, nullptr, link).ok);
  EXPECT_EQ(EntriesIn(dir_.Path() / "real" / "deep"), 1u);
}

TEST_F(EngineTest, DanglingLinkCreatesItsTarget) {
  std::filesystem::create_symlink(dir_.File("made.ini"), Path());
  ASSERT_TRUE(Write("s", "k", "v").ok);
  EXPECT_TRUE(S_ISLNK(StatusOf(Path()).st_mode));
  EXPECT_EQ(ReadFileBytes(dir_.File("made.ini")), "[s]\r\nk=v\r\n");
}

// Writes that change nothing leave the file alone: same inode, same time stamp.
TEST_F(EngineTest, NoOpWritesLeaveFileUntouched) {
  Given("[s]\r\nk=same\r\n");
  const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, Path().c_str(), old, 0), 0);
  const struct stat before = StatusOf(Path());
  for (const WriteCall& call :
       {WriteCall{"s", "k", "same"}, WriteCall{"S", " K ", "same"},
        WriteCall{"s", "missing", nullptr}, WriteCall{"missing", "k", nullptr},
        WriteCall{"missing", nullptr, nullptr}, WriteCall{nullptr, nullptr, nullptr}}) {
    EXPECT_TRUE(Write(call.section, call.key, call.text).ok);
  }
  const struct stat after = StatusOf(Path());
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_sec, 1000000000);
  EXPECT_EQ(after.st_ctim.tv_sec, before.st_ctim.tv_sec);
  EXPECT_EQ(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);
}

TEST_F(EngineTest, FlushSucceedsWithOrWithoutFile) {
  EXPECT_TRUE(Write(nullptr, nullptr, nullptr).ok);
  EXPECT_FALSE(std::filesystem::exists(Path())) << "a flush creates nothing";
  Given("[s]\r\nk=1\r\n");
  EXPECT_TRUE(Write(nullptr, nullptr, nullptr).ok);
  EXPECT_EQ(Bytes(), "[s]\r\nk=1\r\n");
}

TEST_F(EngineTest, WritesLeaveNoTemporaryFiles) {
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(Write("s", ("k" + std::to_string(i % 3)).c_str(), std::to_string(i).c_str()).ok);
  }
  ASSERT_TRUE(Write("s", "k1", nullptr).ok);
  EXPECT_EQ(EntriesIn(dir_.Path()), 1u);
}

// The names a write uses beside the file cannot be foreseen: a file under any name planted
// there neither blocks the write nor is touched by it.
TEST_F(EngineTest, PlantedNamesBesideTheFileBlockNothing) {
  for (const char* name : {".test.ini.tmp", ".test.ini.1.tmp", ".test.ini.undo"}) {
    WriteFileBytes(dir_.File(name), "planted");
  }
  ASSERT_TRUE(Write("s", "k", "v").ok);
  EXPECT_EQ(Bytes(), "[s]\r\nk=v\r\n");
  EXPECT_EQ(EntriesIn(dir_.Path()), 4u);
  EXPECT_EQ(ReadFileBytes(dir_.File(".test.ini.tmp")), "planted");
}

}  // namespace
