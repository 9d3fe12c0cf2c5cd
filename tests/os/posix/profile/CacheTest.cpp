// The engine keeps the texts of files in memory; whatever another program does to a file must
// still show in the next call.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "EngineTest.h"
#include "os/posix/profile/TextCache.h"

namespace {

using namespace std::chrono_literals;

struct stat StatusOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(stat(path.c_str(), &status), 0);
  return status;
}

// Another program rewrites the file in place with text of the same length and puts the old
// time stamps back, as a careless editor or a restore tool might.
void RewriteInPlaceKeepingTimes(const std::string& path, const std::string& text) {
  const struct stat before = StatusOf(path);
  int fd = open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(pwrite(fd, text.data(), text.size(), 0), static_cast<ssize_t>(text.size()));
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(futimens(fd, times), 0);
  close(fd);
  ASSERT_EQ(StatusOf(path).st_size, before.st_size);
}

class CacheTest : public EngineTest {
 protected:
  // Lets the file's last change lie far enough back for the engine to trust its signature.
  void GivenSettled(const std::string& bytes) {
    Given(bytes);
    std::this_thread::sleep_for(100ms);
  }
};

TEST_F(CacheTest, SeesInPlaceChangeOfSameSizeAndTime) {
  GivenSettled("[s]\r\nk=aaaa\r\n");
  ASSERT_EQ(Read("s", "k"), "aaaa");
  ASSERT_EQ(Read("s", "k"), "aaaa");
  RewriteInPlaceKeepingTimes(Path(), "[s]\r\nk=bbbb\r\n");
  EXPECT_EQ(Read("s", "k"), "bbbb");
}

TEST_F(CacheTest, SeesFileReplacedByRename) {
  GivenSettled("[s]\r\nk=aaaa\r\n");
  ASSERT_EQ(Read("s", "k"), "aaaa");
  const std::string other = dir_.File("other.ini");
  WriteFileBytes(other, "[s]\r\nk=cccc\r\n");
  const timespec times[2] = {StatusOf(Path()).st_atim, StatusOf(Path()).st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, other.c_str(), times, 0), 0);
  ASSERT_EQ(rename(other.c_str(), Path().c_str()), 0);
  EXPECT_EQ(Read("s", "k"), "cccc");
}

TEST_F(CacheTest, SeesFileRemoved) {
  GivenSettled("[s]\r\nk=aaaa\r\n");
  ASSERT_EQ(Read("s", "k"), "aaaa");
  ASSERT_EQ(unlink(Path().c_str()), 0);
  EXPECT_EQ(Read("s", "k", "gone"), "gone");
}

// A write starts from the file as it is now, not from the engine's memory of it.
TEST_F(CacheTest, WriteKeepsChangeMadeByAnotherProgram) {
  GivenSettled("[s]\r\nk=1\r\n");
  ASSERT_EQ(Read("s", "k"), "1");
  Given("[s]\r\nk=1\r\nforeign=x\r\n");
  ASSERT_TRUE(Write("s", "k", "2").ok);
  EXPECT_EQ(Bytes(), "[s]\r\nk=2\r\nforeign=x\r\n");
}

// Threads share the text the engine keeps, and the indexes it builds on it as they read:
// each thread looks at every key twice, so that indexes are built while others scan and
// others' indexes are added.
TEST_F(CacheTest, ThreadsReadOneKnownTextAtOnce) {
  constexpr int kThreads = 8;
  constexpr int kSections = 1000;
  constexpr int kKeys = 5;
  auto value = [](int s, int k) { return std::to_string(s) + "." + std::to_string(k); };
  std::string text;
  for (int s = 0; s < kSections; ++s) {
    text += "[s" + std::to_string(s) + "]\r\n";
    for (int k = 0; k < kKeys; ++k) text += "k" + std::to_string(k) + "=" + value(s, k) + "\r\n";
  }
  GivenSettled(text);
  ASSERT_EQ(Read("s0", "k0"), "0.0");

  std::vector<int> wrong(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kSections; ++i) {
        const int s = (t * kSections / kThreads + i) % kSections;
        const std::string section = "s" + std::to_string(s);
        for (int look = 0; look < 2; ++look) {
          for (int k = 0; k < kKeys; ++k) {
            const std::string key = "k" + std::to_string(k);
            wrong[t] += Read(section.c_str(), key.c_str()) != value(s, k);
          }
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong, std::vector<int>(kThreads, 0));
}

TEST_F(CacheTest, ManyFilesInTurn) {
  std::vector<std::string> paths;
  for (int i = 0; i < 7; ++i) {
    paths.push_back(dir_.File("f" + std::to_string(i) + ".ini"));
    ASSERT_TRUE(Write("s", "k", std::to_string(i).c_str(), paths.back()).ok);
  }
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 7; ++i) {
      ReadResult result = Call("s", "k", nullptr, 2, paths[i]);
      EXPECT_EQ(result.buffer, std::to_string(i) + '\0') << paths[i];
    }
  }
}

// A text this process has just written is trusted no sooner than one it has read: a writer in
// place keeps the inode, and a change of the same size within the clock tick of the file's
// times would keep the signature too.
TEST_F(CacheTest, AWriteJustMadeIsTrustedOnceItHasSettled) {
  Given("[s]\r\nk=1\r\n");
  const struct stat written = StatusOf(Path());
  os::ini::TextCache cache;
  cache.Adopt(os::ini::WalkedText(Path()), "[s]\r\nk=1\r\n", written, false);
  EXPECT_FALSE(cache.Knows(os::ini::WalkedText(Path()), written));
  std::this_thread::sleep_for(100ms);
  cache.Adopt(os::ini::WalkedText(Path()), "[s]\r\nk=1\r\n", written, false);
  EXPECT_TRUE(cache.Knows(os::ini::WalkedText(Path()), written));
}

// A file read again goes into the memory of the text it replaces, unless somebody still holds
// that text (a walk of its names, a group of writes): that holder keeps reading the old text.
TEST_F(CacheTest, ATextStillHeldKeepsItsContentWhenTheFileIsReadAgain) {
  const std::string first = "[s]\r\nk=" + std::string(4096, 'a') + "\r\n";
  const std::string second = "[s]\r\nk=" + std::string(4096, 'b') + "\r\n";
  os::ini::TextCache cache;
  os::ini::FilePlace place;
  const auto load = [&](const std::string& bytes) {
    WriteFileBytes(Path(), bytes);
    EXPECT_EQ(os::ini::OpenPlace(Path(), place), 0);
    os::ini::LoadedFile file;
    EXPECT_EQ(cache.Load(place, file), 0);
    return file.text;
  };
  const auto held = load(first);
  EXPECT_EQ(load(second)->View(), second);
  EXPECT_EQ(held->View(), first);
  // Once nobody holds it, its memory serves the next text; what is read is still the file.
  EXPECT_EQ(load(first)->View(), first);
  EXPECT_EQ(load(second)->View(), second);
}

}  // namespace
