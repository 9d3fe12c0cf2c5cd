// The Linux named lock between real processes: exclusion, nesting, a holder that dies, fork and
// exec, and other accounts.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include "LockTesting.h"
#include "os/posix/locks/LockFiles.h"

namespace {

class CrossProcessLockTest : public ::testing::Test {
 protected:
  PrivateLocks private_;
  os::NamedLocks& locks_ = private_.Locks();
};

// A process that holds the lock until told to let it go; it entered twice and leaves once on
// each word.
int HoldUntilTold(os::NamedLocks& locks, Channel& held, Channel& letGo) {
  TestLock outer(locks, "Global\\held");
  TestLock inner(locks, "held");
  if (!outer.Wait() || !inner.Wait()) return 1;
  held.Send();
  for (TestLock* lock : {&inner, &outer}) {
    if (!letGo.Receive()) return 2;
    lock->Release();
    held.Send();
  }
  return 0;
}

// A process that takes the lock `name`, tells so, and holds it until told to let it go.
int HoldOnce(os::NamedLocks& locks, const std::string& name, Channel& held, Channel& letGo) {
  TestLock lock(locks, name);
  if (!lock.Wait()) return 1;
  held.Send();
  if (!letGo.Receive()) return 2;
  return lock.Release() ? 0 : 3;
}

// A process that waits for the lock and tells when it got it.
int TakeAndTell(os::NamedLocks& locks, Channel& got, const std::string& name = "held") {
  TestLock lock(locks, name);
  if (!lock.Wait()) return 1;
  got.Send();
  return lock.Release() ? 0 : 2;
}

// What the account that made a lock file may do to it.
std::vector<std::pair<const char*, std::function<int()>>> ChangesOfTheLockFile(
    const std::string& file) {
  return {{"removed", [file] { return unlink(file.c_str()); }},
          {"made unreadable", [file] { return chmod(file.c_str(), 0); }}};
}

TEST_F(CrossProcessLockTest, OtherProcessesWaitUntilTheOutermostEntryIsLeft) {
  Channel held, letGo, got;
  ChildProcess holder([&] { return HoldUntilTold(locks_, held, letGo); });
  ASSERT_TRUE(held.Receive());
  ChildProcess waiter([&] { return TakeAndTell(locks_, got); });
  EXPECT_TRUE(got.StaysQuietFor());
  letGo.Send();
  ASSERT_TRUE(held.Receive());
  EXPECT_TRUE(got.StaysQuietFor());
  letGo.Send();
  EXPECT_TRUE(got.Receive());
  EXPECT_EQ(holder.Wait(), 0);
  EXPECT_EQ(waiter.Wait(), 0);
}

TEST_F(CrossProcessLockTest, ProcessesExcludeOneAnother) {
  constexpr int kProcesses = 4, kRounds = 200;
  const std::string counter = private_.Directory() + "/counter";
  WriteFileBytes(counter, "0");
  std::vector<std::unique_ptr<ChildProcess>> children;
  for (int p = 0; p < kProcesses; ++p) {
    children.push_back(std::make_unique<ChildProcess>([&] {
      TestLock outer(locks_, "count"), inner(locks_, "Global\\count");
      for (int round = 0; round < kRounds; ++round) {
        outer.Wait();
        inner.Wait();
        const int seen = std::stoi(ReadFileBytes(counter));
        WriteFileBytes(counter, std::to_string(seen + 1));
        inner.Release();
        outer.Release();
      }
      return 0;
    }));
  }
  for (auto& child : children) EXPECT_EQ(child->Wait(), 0);
  EXPECT_EQ(ReadFileBytes(counter), std::to_string(kProcesses * kRounds));
}

TEST_F(CrossProcessLockTest, HolderKilledBlocksTheOthersNoLongerThanItLives) {
  Channel held, letGo, got;
  ChildProcess holder([&] { return HoldUntilTold(locks_, held, letGo); });
  ASSERT_TRUE(held.Receive());
  ChildProcess waiter([&] { return TakeAndTell(locks_, got); });
  EXPECT_TRUE(got.StaysQuietFor());
  holder.Kill();
  EXPECT_TRUE(got.Receive());
  EXPECT_EQ(waiter.Wait(), 0);
}

// The account that made a lock file may remove it or change its bits while others hold it,
// which sends newcomers to another place; they still wait for the holder.
TEST_F(CrossProcessLockTest, LockFileRemovedOrChangedWhileHeldStillExcludes) {
  const std::string file = private_.Directory() + "/" + os::posix::LockFileName("changed");
  for (const auto& [what, change] : ChangesOfTheLockFile(file)) {
    Channel held, letGo, got;
    ChildProcess holder([&] { return HoldOnce(locks_, "changed", held, letGo); });
    ASSERT_TRUE(held.Receive()) << what;
    ASSERT_EQ(change(), 0) << what;
    ChildProcess waiter([&] { return TakeAndTell(locks_, got, "changed"); });
    EXPECT_TRUE(got.StaysQuietFor()) << what;
    letGo.Send();
    EXPECT_TRUE(got.Receive()) << what;
    EXPECT_EQ(holder.Wait(), 0) << what;
    EXPECT_EQ(waiter.Wait(), 0) << what;
  }
}

// A process that took a lock file at its first place looks at it through its descriptor when
// it enters again: removed or changed in between, the file is looked for again at the path, and
// the process waits where newcomers wait.
TEST_F(CrossProcessLockTest, LockFileChangedBetweenEntriesIsLookedForAgain) {
  const std::string file = private_.Directory() + "/" + os::posix::LockFileName("between");
  for (const auto& [what, change] : ChangesOfTheLockFile(file)) {
    TestLock lock(locks_, "between");
    ASSERT_TRUE(lock.Wait() && lock.Release()) << what;
    ASSERT_EQ(change(), 0) << what;
    Channel held, letGo, got;
    ChildProcess newcomer([&] { return HoldOnce(locks_, "between", held, letGo); });
    ASSERT_TRUE(held.Receive()) << what;
    std::thread again([&] {
      if (lock.Wait()) {
        got.Send();
        lock.Release();
      }
    });
    EXPECT_TRUE(got.StaysQuietFor()) << what;
    letGo.Send();
    EXPECT_TRUE(got.Receive()) << what;
    again.join();
    EXPECT_EQ(newcomer.Wait(), 0) << what;
  }
}

// A child of fork starts owning nothing, and the parent's lock holds against it, also once a
// child that inherited the lock's descriptor has ended.
TEST_F(CrossProcessLockTest, ForkedChildIsAProcessOfItsOwn) {
  TestLock lock(locks_, "forked");
  ASSERT_TRUE(lock.Wait());
  ChildProcess([] { return 0; }).Wait();
  Channel got;
  ChildProcess child([&] {
    if (lock.Release()) return 1;
    if (!lock.Wait()) return 2;
    got.Send();
    return lock.Release() ? 0 : 3;
  });
  EXPECT_TRUE(got.StaysQuietFor());
  lock.Release();
  EXPECT_TRUE(got.Receive());
  EXPECT_EQ(child.Wait(), 0);
}

// A child of fork that does not take the lock leaves lock files alone: one that only ends
// makes no file where the parent's has gone. One that takes it makes its own then.
TEST_F(CrossProcessLockTest, ForkedChildTouchesNoLockFileUntilItTakesTheLock) {
  TestLock lock(locks_, "lazy");
  const std::string file = private_.Directory() + "/" + os::posix::LockFileName("lazy");
  ASSERT_EQ(unlink(file.c_str()), 0);
  EXPECT_EQ(ChildProcess([] { return 0; }).Wait(), 0);
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(ChildProcess([&] { return lock.Wait() && lock.Release() ? 0 : 1; }).Wait(), 0);
  EXPECT_TRUE(std::filesystem::exists(file));
}

// A program started by a holder does not inherit the lock.
TEST_F(CrossProcessLockTest, ExecutedProgramHoldsNothing) {
  Channel execed, got;
  ChildProcess holder([&] {
    TestLock lock(locks_, "held");
    if (!lock.Wait()) return 1;
    execl("/bin/sleep", "sleep", "600", static_cast<char*>(nullptr));
    return 2;
  });
  execed.CloseWriteEnd();
  EXPECT_FALSE(execed.Receive());  // the end of the pipe: the holder now runs sleep
  ChildProcess waiter([&] { return TakeAndTell(locks_, got); });
  EXPECT_TRUE(got.Receive());
  EXPECT_EQ(waiter.Wait(), 0);
}

// What an account can do with a lock file another account made: use it, and nothing else.
class OtherAccountsTest : public CrossProcessLockTest {
 protected:
  static constexpr uid_t kMaker = 65534, kOther = 65533;

  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as other accounts";
    // A directory like the machine's lock directory: every account may create files in it,
    // nobody may remove another's.
    ASSERT_EQ(chmod(private_.Directory().c_str(), 01777), 0);
  }

  // Runs `body` in a child process as the account `uid`, with a strict umask.
  static std::function<int()> As(uid_t uid, std::function<int()> body) {
    return [uid, body] {
      if (setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0) return 90;
      umask(077);
      return body();
    };
  }
};

TEST_F(OtherAccountsTest, UseTheLockButCannotRemoveReplaceOrChangeIt) {
  const std::string directory = private_.Directory();
  const std::string file = directory + "/" + os::posix::LockFileName("shared");
  Channel held, letGo, got;
  ChildProcess maker(As(kMaker, [&] {
    os::posix::FileLocks locks(directory);
    return HoldOnce(locks, "Global\\shared", held, letGo);
  }));
  ASSERT_TRUE(held.Receive());
  struct stat status {};
  ASSERT_EQ(stat(file.c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, kMaker);
  EXPECT_EQ(status.st_mode & 07777, 0444u);

  ChildProcess other(As(kOther, [&] {
    const std::string decoy = directory + "/decoy";
    WriteFileBytes(decoy, "");
    if (unlink(file.c_str()) == 0 || rename(decoy.c_str(), file.c_str()) == 0) return 10;
    if (chmod(file.c_str(), 0666) == 0 || open(file.c_str(), O_WRONLY) >= 0) return 11;
    os::posix::FileLocks locks(directory);
    TestLock lock(locks, "shared");
    if (!lock.Wait()) return 12;
    got.Send();
    return lock.Release() ? 0 : 13;
  }));
  EXPECT_TRUE(got.StaysQuietFor());
  letGo.Send();
  EXPECT_TRUE(got.Receive());
  EXPECT_EQ(maker.Wait(), 0);
  EXPECT_EQ(other.Wait(), 0);
}

}  // namespace
