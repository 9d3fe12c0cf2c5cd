// What a write keeps of the file besides its text: permissions, owner, hard and symbolic links,
// the time stamp of a file it need not change; how a write cut off in place is undone; which
// links it follows; and what the flush does.

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "EngineTest.h"
#include "os/posix/files/AtomicFile.h"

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

// The owner of a file in a directory she may not add to (root's, say) writes the file itself.
TEST_F(EngineTest, OwnerWritesHerFileInADirectorySheMayNotWrite) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another account";
  constexpr uid_t kOther = 65534;
  const std::filesystem::path shared = dir_.Path() / "shared";
  std::filesystem::create_directory(shared);
  ASSERT_EQ(chmod(dir_.Path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(shared.c_str(), 0755), 0);
  const std::string file = (shared / "test.ini").string();
  WriteFileBytes(file, "[s]\r\nk=old\r\n");
  ASSERT_EQ(chown(file.c_str(), kOther, kOther), 0);
  const ino_t inode = StatusOf(file).st_ino;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const bool written = setgid(kOther) == 0 && setuid(kOther) == 0 && Write("s", "k", "new", file).ok;
    _exit(written ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(ReadFileBytes(file), "[s]\r\nk=new\r\n");
  EXPECT_EQ(StatusOf(file).st_ino, inode);
}

// In a directory where any account may put a name, another name of the file may be a link
// another account made to a file of its choosing: the write replaces the name and leaves the
// file the link named alone, or, for a writer who could not give a new file the old one's
// owner, is refused.
TEST_F(EngineTest, AFileOfTwoNamesInASharedDirectoryIsNeverWrittenThrough) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another account";
  const std::filesystem::path shared = dir_.Path() / "tmp";
  std::filesystem::create_directory(shared);
  ASSERT_EQ(chmod(dir_.Path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  const std::string target = dir_.File("target.conf");
  const std::string linked = (shared / "cnf.ini").string();
  WriteFileBytes(target, "[app]\r\ncolour=red\r\n");
  ASSERT_EQ(chmod(target.c_str(), 0666), 0);
  ASSERT_EQ(link(target.c_str(), linked.c_str()), 0);
  // Another account's write, which could not give a new file root's ownership: refused.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const WriteResult result = setgid(65534) == 0 && setuid(65534) == 0
                                   ? Write("app", "colour", "blue", linked)
                                   : WriteResult{};
    _exit(!result.ok && result.error == EPERM ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // Root's: the name is replaced.
  ASSERT_TRUE(Write("app", "colour", "blue", linked).ok);
  EXPECT_EQ(ReadFileBytes(target), "[app]\r\ncolour=red\r\n");
  EXPECT_EQ(ReadFileBytes(linked), "[app]\r\ncolour=blue\r\n");
  EXPECT_EQ(StatusOf(target).st_nlink, 1u);
}

// Some containers and mount namespaces have no /proc: a write reaches its files through
// descriptors all the same, by replacement and in place, extended attributes and all.
TEST_F(EngineTest, WritesNeedNoProc) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make a mount namespace";
  Given("[s]\r\nk=old\r\n");
  ASSERT_EQ(setxattr(Path().c_str(), "user.note", "kept", 4, 0), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const bool alone = unshare(CLONE_NEWNS) == 0 &&
                       mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                       umount2("/proc", MNT_DETACH) == 0 && access("/proc/self", F_OK) != 0;
    const bool replaced = alone && Write("s", "k", "replaced").ok;
    const bool inPlace = replaced && link(Path().c_str(), dir_.File("second.ini").c_str()) == 0 &&
                         Write("s", "k", "in place").ok;
    _exit(!alone ? 2 : inPlace ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "no mount namespace without /proc here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Bytes(), "[s]\r\nk=in place\r\n");
  char value[16] = {};
  EXPECT_EQ(getxattr(Path().c_str(), "user.note", value, sizeof value), 4);
  EXPECT_EQ(EntriesIn(dir_.Path()), 2u);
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

// A file with another name is written in place, so both names keep naming it.
TEST_F(EngineTest, HardLinksKept) {
  Given("[s]\r\nk=0\r\n");
  const std::string other = dir_.File("other.ini");
  ASSERT_EQ(link(Path().c_str(), other.c_str()), 0);
  const struct stat before = StatusOf(Path());
  ASSERT_TRUE(Write("s", "k", "1").ok);
  ASSERT_TRUE(Write("t", "k", "2").ok);
  EXPECT_EQ(StatusOf(Path()).st_ino, before.st_ino);
  EXPECT_EQ(StatusOf(Path()).st_nlink, 2u);
  EXPECT_EQ(ReadFileBytes(other), "[s]\r\nk=1\r\n[t]\r\nk=2\r\n");
  EXPECT_EQ(EntriesIn(dir_.Path()), 2u);
}

// What a writer killed in the middle of a write in place leaves: the file cut, and its old
// content kept beside it, which the next reader puts back. A copy that an account which may
// not write the file could have planted is never put back.
class InterruptedWriteTest : public EngineTest {
 protected:
  void LeaveCutWrite(const std::string& old, uid_t copyOwner) {
    Given("[s]\r\nk=cut");
    const struct stat file = StatusOf(Path());
    const std::string copy = dir_.File(".test.ini.undo");
    WriteFileBytes(copy, "safeini-undo " + std::to_string(file.st_dev) + " " +
                             std::to_string(file.st_ino) + " " + std::to_string(old.size()) + "\n" +
                             old);
    ASSERT_EQ(chmod(Path().c_str(), 0644), 0);
    ASSERT_EQ(chown(copy.c_str(), copyOwner, static_cast<gid_t>(-1)), 0);
  }
};

// An access list in the kernel's form: the owner may read and write, `reader` may `readerMay`
// (4 read, 6 read and write), the group read, others nothing.
std::string AccessList(uid_t reader, std::uint16_t readerMay) {
  std::string list;
  const auto add = [&](std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) list += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  add(2, 4);  // the format's version
  const struct {
    std::uint16_t tag, may;
    std::uint32_t id;
  } entries[] = {{0x01, 6, ~0u}, {0x02, readerMay, reader}, {0x04, 4, ~0u}, {0x10, 6, ~0u},
                 {0x20, 0, ~0u}};
  for (const auto& entry : entries) {
    add(entry.tag, 2);
    add(entry.may, 2);
    add(entry.id, 4);
  }
  return list;
}

bool HasOwnAccessList(const std::string& path) {
  return lgetxattr(path.c_str(), "system.posix_acl_access", nullptr, 0) > 0;
}

// A directory's default access list is no way into a file: a write leaves the file with the
// old file's access list exactly, none when it had none, written by replacement or in place.
TEST_F(EngineTest, ADirectorysDefaultAccessListDoesNotReachTheFile) {
  Given("[s]\r\nk=secret\r\n");
  ASSERT_EQ(chmod(Path().c_str(), 0640), 0);
  const std::string list = AccessList(65534, 4);
  if (setxattr(dir_.Path().c_str(), "system.posix_acl_default", list.data(), list.size(), 0) != 0) {
    GTEST_SKIP() << "no access lists on this file system";
  }
  ASSERT_TRUE(Write("s", "k", "replaced").ok);
  EXPECT_FALSE(HasOwnAccessList(Path()));
  ASSERT_EQ(link(Path().c_str(), dir_.File("second.ini").c_str()), 0);
  ASSERT_TRUE(Write("s", "k", "in place").ok);
  EXPECT_FALSE(HasOwnAccessList(Path()));
  EXPECT_EQ(StatusOf(Path()).st_mode & 07777, 0640u);
}

TEST_F(InterruptedWriteTest, KeptOldContentIsPutBackBeforeReading) {
  LeaveCutWrite("[s]\r\nk=old\r\n", geteuid());
  EXPECT_EQ(Read("s", "k"), "old");
  EXPECT_EQ(Bytes(), "[s]\r\nk=old\r\n");
  EXPECT_EQ(EntriesIn(dir_.Path()), 1u);
}

// A reader keeps the file it read while the file stays as it was; a cut-off write changes the
// file, so it is put back before the next read all the same.
TEST_F(InterruptedWriteTest, CutWriteAfterAReadIsPutBackBeforeTheNextRead) {
  Given("[s]\r\nk=old\r\n");
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // old enough to be kept
  EXPECT_EQ(Read("s", "k"), "old");
  LeaveCutWrite("[s]\r\nk=old\r\n", geteuid());
  EXPECT_EQ(Read("s", "k"), "old");
  EXPECT_EQ(EntriesIn(dir_.Path()), 1u);
}

TEST_F(InterruptedWriteTest, KeptOldContentIsPutBackBeforeWriting) {
  LeaveCutWrite("[s]\r\nk=old\r\n", geteuid());
  ASSERT_TRUE(Write("t", "k", "new").ok);
  EXPECT_EQ(Bytes(), "[s]\r\nk=old\r\n[t]\r\nk=new\r\n");
  EXPECT_EQ(EntriesIn(dir_.Path()), 1u);
}

// A copy with an access list the file does not have, which may let another account write it,
// is never put back.
TEST_F(InterruptedWriteTest, ACopyWithAnAccessListOfItsOwnIsNotPutBack) {
  LeaveCutWrite("[s]\r\nk=planted\r\n", geteuid());
  const std::string list = AccessList(65534, 6);
  if (setxattr(dir_.File(".test.ini.undo").c_str(), "system.posix_acl_access", list.data(),
               list.size(), 0) != 0) {
    GTEST_SKIP() << "no access lists on this file system";
  }
  EXPECT_EQ(Read("s", "k"), "cut");
}

// A copy is put back only when its owner may write the file by the file's bits, and nobody
// else may have changed it: sharing the file's group, as every file made in a setgid directory
// does, is not enough.
TEST_F(InterruptedWriteTest, OnlyCopiesOfAccountsThatMayWriteTheFileArePutBack) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give the copy to another account";
  constexpr uid_t kNobody = 65534;  // in no group but its own
  constexpr gid_t kGroup = 23456;
  struct Case {
    const char* what;
    uid_t fileOwner;
    mode_t fileMode;
    uid_t copyOwner;
    gid_t copyGroup;
    mode_t copyMode;
    bool putBack;
  };
  for (const Case& tried : {
           Case{"root's", kNobody, 0644, 0, 0, 0644, true},
           Case{"the owner's", kNobody, 0664, kNobody, kGroup, 0664, true},
           Case{"an outsider's", 0, 0644, kNobody, kNobody, 0644, false},
           Case{"an outsider's with the file's group", 0, 0664, kNobody, kGroup, 0644, false},
           Case{"an outsider's, all may write the file", 0, 0666, kNobody, kNobody, 0644, true},
           Case{"root's, another group may write it", 0, 0644, 0, kGroup, 0664, false},
       }) {
    LeaveCutWrite("[s]\r\nk=planted\r\n", tried.copyOwner);
    ASSERT_EQ(chown(Path().c_str(), tried.fileOwner, kGroup), 0);
    ASSERT_EQ(chmod(Path().c_str(), tried.fileMode), 0);
    const std::string copy = dir_.File(".test.ini.undo");
    ASSERT_EQ(chown(copy.c_str(), tried.copyOwner, tried.copyGroup), 0);
    ASSERT_EQ(chmod(copy.c_str(), tried.copyMode), 0);
    EXPECT_EQ(Read("s", "k"), tried.putBack ? "planted" : "cut") << tried.what;
    std::filesystem::remove(copy);
  }
}

// Access lists and the other extended attributes stay with the file through a replacement.
TEST_F(EngineTest, ExtendedAttributesKept) {
  Given("[s]\r\nk=0\r\n");
  if (setxattr(Path().c_str(), "user.note", "kept", 4, 0) != 0) {
    GTEST_SKIP() << "the file system holds no extended attributes of users";
  }
  const struct stat before = StatusOf(Path());
  ASSERT_TRUE(Write("s", "k", "1").ok);
  EXPECT_NE(StatusOf(Path()).st_ino, before.st_ino) << "not replaced: the test shows nothing";
  char value[16] = {};
  EXPECT_EQ(getxattr(Path().c_str(), "user.note", value, sizeof value), 4);
  EXPECT_STREQ(value, "kept");
}

// A file beyond the largest the engine reads is refused, whole: a read raises EFBIG, never
// passing for an empty file, a write fails with EFBIG, and the file stays as it was.
TEST_F(EngineTest, FilesOverTheLimitAreRefused) {
  Given("[s]\r\nk=0\r\n");
  ASSERT_EQ(truncate(Path().c_str(), os::ini::kLargestFile + 1), 0);
  const struct stat before = StatusOf(Path());
  try {
    Call("s", "k");
    ADD_FAILURE() << "read as if empty";
  } catch (const os::ProfileReadError& error) {
    EXPECT_EQ(error.Code(), static_cast<std::uint32_t>(EFBIG));
  }
  const WriteResult result = Write("s", "k", "1");
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error, static_cast<std::uint32_t>(EFBIG));
  const struct stat after = StatusOf(Path());
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_size, before.st_size);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

// In a sticky world-writable directory a link is followed only when it belongs to the writer or
// to the directory's owner, as the kernel's protected_symlinks rule has it.
TEST_F(EngineTest, LinksOfOtherAccountsInStickyDirectoriesAreNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make links of other accounts";
  const std::string sticky = dir_.File("sticky");
  ASSERT_EQ(mkdir(sticky.c_str(), 0777), 0);
  ASSERT_EQ(chmod(sticky.c_str(), 01777), 0);
  const std::string target = dir_.File("target.ini");
  WriteFileBytes(target, "[s]\r\nk=0\r\n");
  struct Case {
    uid_t linkOwner, directoryOwner;
    bool followed;
  };
  for (const Case& tried :
       {Case{65534, 0, false}, Case{0, 65534, true}, Case{65534, 65534, true}}) {
    const std::string link = sticky + "/link.ini";
    std::filesystem::remove(link);
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    ASSERT_EQ(lchown(link.c_str(), tried.linkOwner, tried.linkOwner), 0);
    ASSERT_EQ(chown(sticky.c_str(), tried.directoryOwner, tried.directoryOwner), 0);
    const WriteResult result = Write("s", "k", "1", link);
    EXPECT_EQ(result.ok, tried.followed) << tried.linkOwner << " " << tried.directoryOwner;
    if (!tried.followed) {
      EXPECT_EQ(result.error, static_cast<std::uint32_t>(EACCES));
    }
    EXPECT_EQ(ReadFileBytes(target), tried.followed ? "[s]\r\nk=1\r\n" : "[s]\r\nk=0\r\n");
    WriteFileBytes(target, "[s]\r\nk=0\r\n");
  }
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

// New content that a killed writer named but never renamed into place goes with the next
// write, found where it is without listing the directory.
TEST_F(EngineTest, LeftoverOfAKilledWriterRemoved) {
  WriteFileBytes(dir_.File(".test.ini.new"), "leftover");
  ASSERT_TRUE(Write("s", "k", "v").ok);
  EXPECT_EQ(Bytes(), "[s]\r\nk=v\r\n");
  EXPECT_EQ(EntriesIn(dir_.Path()), 1u);
}

// What this account cannot clear from the draft's name sends the draft elsewhere.
TEST_F(EngineTest, DraftNameThatCannotBeClearedBlocksNothing) {
  std::filesystem::create_directories(dir_.Path() / ".test.ini.new" / "inside");
  ASSERT_TRUE(Write("s", "k", "v").ok);
  EXPECT_EQ(Bytes(), "[s]\r\nk=v\r\n");
  EXPECT_EQ(EntriesIn(dir_.Path()), 2u);
}

}  // namespace
