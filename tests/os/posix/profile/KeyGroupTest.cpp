// Key groups: a thread's reads of one file that see one version of it, and its writes that
// wait in memory, are seen by its own reads, and replace the file once, together, or not at
// all.

#include <sys/stat.h>

#include <string>
#include <thread>
#include <vector>

#include "EngineTest.h"

namespace {

os::ProfileStorage& Engine() {
  return os::SystemProfile();
}

ino_t InodeOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(stat(path.c_str(), &status), 0);
  return status.st_ino;
}

class KeyGroupTest : public EngineTest {
 protected:
  void Begin() { Engine().BeginKeyGroup(Path().c_str()); }
  bool Commit() { return Engine().CommitKeyGroup(Path().c_str()); }
  void End() { Engine().EndKeyGroup(Path().c_str()); }
};

// The same writes give the same bytes, one by one or grouped: each change inside a group sees
// the changes before it exactly as a change of the file would.
struct Sequence {
  const char* name;
  const char* given;
  std::vector<WriteCall> writes;
};

class GroupedWrites : public KeyGroupTest, public ::testing::WithParamInterface<Sequence> {};

TEST_P(GroupedWrites, GiveTheBytesOfSingleWrites) {
  const Sequence& sequence = GetParam();
  const std::string single = dir_.File("single.ini");
  WriteFileBytes(single, sequence.given);
  for (const WriteCall& call : sequence.writes) Write(call.section, call.key, call.text, single);

  Given(sequence.given);
  Begin();
  for (const WriteCall& call : sequence.writes) {
    EXPECT_TRUE(Write(call.section, call.key, call.text).ok);
  }
  EXPECT_EQ(Bytes(), sequence.given) << "nothing reaches the file before the commit";
  EXPECT_TRUE(Commit());
  End();
  EXPECT_EQ(Bytes(), ReadFileBytes(single));
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, GroupedWrites,
    ::testing::Values(
        Sequence{"ReplaceDeleteAndReadd",
                 "[S]\r\nA=1\r\nB=2\r\nC=3\r\n\r\n[T]\r\nx=1",
                 {{"S", "B", nullptr}, {"S", "C", "30"}, {"S", "B", "20"}, {"T", "y", "2"}}},
        Sequence{"DeleteTheLastLinesThenAppend",
                 "[S]\r\nK=v\r\nK__$Count=3\r\nK__$Line2=a\r\nK__$Line3=b\r\n\r\n\r\n",
                 {{"S", "K__$Line3", nullptr},
                  {"S", "K__$Line2", nullptr},
                  {"S", "K__$Count", nullptr},
                  {"S", "K", "w"},
                  {"S", "K__$Count", "2"},
                  {"S", "K__$Line2", "c"}}},
        Sequence{"DuplicateKeysComeForwardWhenTheFirstGoes",
                 "[S]\r\nk=1\r\nk=2\r\nK=3\r\n",
                 {{"S", "K", nullptr}, {"S", "k", "two"}, {"S", "k", nullptr}, {"S", "k", "x"}}},
        Sequence{"ErasedSectionLetsItsLaterCopyCome",
                 "[A]\r\nk=1\r\n[B]\r\nk=2\r\n[a]\r\nk=3\r\n",
                 {{"A", "k", "one"},
                  {"A", nullptr, nullptr},
                  {"A", "k", "three"},
                  {"A", nullptr, nullptr},
                  {"A", "k", "new"}}},
        Sequence{"NewSectionsAfterALastLineWithoutEnd",
                 "; comment\r\n[S]\r\nk=1",
                 {{"N", "a", "1"}, {"N", "b", "2"}, {"S", "k2", "v"}, {"M", "c", " spaced "}}},
        Sequence{"EmptyFile", "", {{"S", "k", "v"}, {"S", "k", nullptr}, {"S", "j", "w"}}},
        Sequence{"WritesThatChangeNothing",
                 "[S]\r\nk=v\r\n",
                 {{"S", "k", "v"}, {"S", "missing", nullptr}, {"X", nullptr, nullptr}}}),
    [](const auto& info) { return info.param.name; });

TEST_F(KeyGroupTest, ReadsInsideSeeTheGroupsChanges) {
  Given("[S]\r\nk=old\r\n");
  Begin();
  ASSERT_TRUE(Write("S", "k", "new").ok);
  ASSERT_TRUE(Write("T", "j", "added").ok);
  EXPECT_EQ(Read("S", "k"), "new");
  EXPECT_EQ(Read("T", "j"), "added");
  ReadResult sections = Call(nullptr, nullptr);
  EXPECT_EQ(sections.buffer.substr(0, sections.returned + 1), std::string("S\0T\0\0", 5));
  ASSERT_TRUE(Write("S", "k", nullptr).ok);
  EXPECT_EQ(Read("S", "k", "gone"), "gone");

  // Another thread reads the file as it is.
  std::string seen;
  std::thread([&] { seen = Read("S", "k"); }).join();
  EXPECT_EQ(seen, "old");
  End();
}

TEST_F(KeyGroupTest, OneReplacementForAllChanges) {
  Given("[S]\r\nk=old\r\n");
  const ino_t before = InodeOf(Path());
  Begin();
  for (const char* key : {"a", "b", "c", "d"}) ASSERT_TRUE(Write("S", key, key).ok);
  EXPECT_EQ(InodeOf(Path()), before);
  EXPECT_TRUE(Commit());
  End();
  EXPECT_NE(InodeOf(Path()), before);
  EXPECT_EQ(Bytes(), "[S]\r\nk=old\r\na=a\r\nb=b\r\nc=c\r\nd=d\r\n");
}

TEST_F(KeyGroupTest, EndingWithoutCommitDropsTheChanges) {
  Given("[S]\r\nk=old\r\n");
  Begin();
  ASSERT_TRUE(Write("S", "k", "new").ok);
  End();
  EXPECT_EQ(Bytes(), "[S]\r\nk=old\r\n");
  EXPECT_EQ(Read("S", "k"), "old");
}

TEST_F(KeyGroupTest, InnerGroupsJoinTheOuterOne) {
  Given("[S]\r\n");
  Begin();
  ASSERT_TRUE(Write("S", "outer", "1").ok);
  Begin();
  ASSERT_TRUE(Write("S", "inner", "2").ok);
  EXPECT_TRUE(Commit());
  End();
  EXPECT_EQ(Bytes(), "[S]\r\n") << "the inner commit leaves the writing to the outer group";
  EXPECT_TRUE(Commit());
  End();
  EXPECT_EQ(Bytes(), "[S]\r\nouter=1\r\ninner=2\r\n");
}

TEST_F(KeyGroupTest, RefusedChangesFailAtOnce) {
  Begin();
  EXPECT_EQ(Write("S", "a=b", "v").error, static_cast<std::uint32_t>(EINVAL));
  EXPECT_EQ(Write("S", "k", "two\r\nlines").error, static_cast<std::uint32_t>(EINVAL));
  EXPECT_TRUE(Commit());
  End();
  EXPECT_FALSE(std::filesystem::exists(Path())) << "a group without changes writes nothing";
}

// A failed commit keeps the changes, and the group's reads still see them; a later attempt
// may succeed.
TEST_F(KeyGroupTest, FailedCommitKeepsTheChanges) {
  const std::string directory = dir_.File("sub");
  const std::string path = directory + "/test.ini";
  auto readInGroup = [&] {
    const ReadResult result = Call("S", "k", "", 64, path);
    return result.buffer.substr(0, result.returned);
  };
  std::filesystem::create_directory(directory);
  os::SystemProfile().BeginKeyGroup(path.c_str());
  ASSERT_TRUE(Write("S", "k", "new", path).ok);
  EXPECT_EQ(readInGroup(), "new");
  std::filesystem::remove(directory);
  os::SetLastError(0);
  EXPECT_FALSE(os::SystemProfile().CommitKeyGroup(path.c_str()));
  EXPECT_EQ(os::GetLastError(), static_cast<std::uint32_t>(ENOENT));
  EXPECT_EQ(readInGroup(), "new");
  std::filesystem::create_directory(directory);
  EXPECT_TRUE(os::SystemProfile().CommitKeyGroup(path.c_str()));
  os::SystemProfile().EndKeyGroup(path.c_str());
  EXPECT_EQ(ReadFileBytes(path), "[S]\r\nk=new\r\n");
}

// The group's reads see the file as they first found it; what another writer put into the
// file meanwhile stays all the same: the group's changes go into the file's content as the
// commit finds it.
TEST_F(KeyGroupTest, ReadsSeeOneVersionAndTheCommitKeepsOthersWrites) {
  Given("[S]\r\nk=old\r\n");
  Begin();
  EXPECT_EQ(Read("S", "k"), "old");
  std::thread([&] { ASSERT_TRUE(Write("S", "other", "theirs").ok); }).join();
  EXPECT_EQ(Read("S", "other", "none"), "none");
  ASSERT_TRUE(Write("S", "k", "new").ok);
  EXPECT_EQ(Read("S", "other", "none"), "none");
  EXPECT_TRUE(Commit());
  End();
  EXPECT_EQ(Bytes(), "[S]\r\nk=new\r\nother=theirs\r\n");
}

// A write is durable when it returns: nothing waits for a flush.
TEST_F(KeyGroupTest, WritesLeaveNothingToFlush) {
  ASSERT_TRUE(Write("S", "k", "v").ok);
  EXPECT_FALSE(Engine().HasUnflushedChanges(Path().c_str()));
  ASSERT_TRUE(Write(nullptr, nullptr, nullptr).ok);
}

}  // namespace
