// The Linux named lock inside one process: its file, re-entry, and threads that exclude one
// another as processes do.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <thread>
#include <vector>

#include "LockTesting.h"
#include "SystemErrors.h"
#include "posix/LockFiles.h"

namespace {

using namespace std::chrono_literals;

// Runs `body` on a thread of its own; the future tells when it has finished.
std::future<void> OnOtherThread(std::function<void()> body) {
  // std::launch::async rules out a deferred run, for which wait_for would return at once with
  // neither timeout nor ready. The returned future blocks in its destructor until the body ends,
  // so what a body captures by reference must be declared before the future.
  return std::async(std::launch::async, std::move(body));
}

// A true result is weak evidence, since a thread slow to start looks the same as one held by the
// lock. A false one proves that the body got through.
bool StillWaiting(std::future<void>& done) {
  return done.wait_for(150ms) == std::future_status::timeout;
}

// The 60 seconds are only an upper bound, as wait_for returns as soon as the body ends. The future
// is never read with get, so an exception thrown in a body would go unnoticed.
bool Finishes(std::future<void>& done) {
  return done.wait_for(60s) == std::future_status::ready;
}

class NamedLockTest : public ::testing::Test {
 protected:
  std::string FileOf(const std::string& name) const {
    return private_.Directory() + "/" + os::posix::LockFileName(name);
  }

  PrivateLocks private_;
  // Bound to an object obtained from private_, so it must stay declared after it.
  os::NamedLocks& locks_ = private_.Locks();
};

TEST_F(NamedLockTest, LockFileIsReadableByAllAndWritableByNoneWhateverTheUmask) {
  // The umask would cut a requested 0444 down to 0400. It belongs to the whole process, so it is
  // put back before the first assertion can leave the test.
  const mode_t previous = umask(077);
  TestLock lock(locks_, "Global\\umask");
  umask(previous);
  struct stat status {};
  // lstat does not follow links, so a symlink in this place would fail the regular file check. The
  // name lacks the "Global\" prefix the lock was made with, yet must lead to the same file.
  ASSERT_EQ(lstat(FileOf("umask").c_str(), &status), 0);
  EXPECT_TRUE(S_ISREG(status.st_mode));
  EXPECT_EQ(status.st_mode & 07777, 0444u);
  EXPECT_EQ(status.st_size, 0);
  // Nothing is left behind from making it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(private_.Directory()), {}), 1);
}

TEST_F(NamedLockTest, OwnerEntersAgainThroughAnyHandleAndMustLeaveAsOften) {
  TestLock first(locks_, "Global\\nest");
  // The same lock as the first despite the missing prefix: entries are counted per owner across
  // both handles. Three waits need three releases, so after two the other thread must still be
  // waiting.
  TestLock second(locks_, "nest");
  ASSERT_TRUE(first.Wait());
  ASSERT_TRUE(second.Wait());
  ASSERT_TRUE(first.Wait());

  std::future<void> other = OnOtherThread([&] {
    TestLock mine(locks_, "nest");
    mine.Wait();
    mine.Release();
  });
  EXPECT_TRUE(first.Release());
  EXPECT_TRUE(first.Release());
  EXPECT_TRUE(StillWaiting(other));
  EXPECT_TRUE(second.Release());
  EXPECT_TRUE(Finishes(other));
  // The count is back to zero here, so a fourth release has nothing to give up and must report
  // EPERM.
  EXPECT_FALSE(first.Release());
  EXPECT_EQ(os::GetLastError(), static_cast<std::uint32_t>(EPERM));
}

TEST_F(NamedLockTest, OnlyTheOwningThreadCanRelease) {
  TestLock lock(locks_, "owner");
  ASSERT_TRUE(lock.Wait());
  // Starts as true so that the check below fails unless the other thread really stored a refusal.
  bool released = true;
  OnOtherThread([&] { released = lock.Release(); }).wait();
  EXPECT_FALSE(released);
  std::future<void> other = OnOtherThread([&] {
    lock.Wait();
    lock.Release();
  });
  EXPECT_TRUE(StillWaiting(other));
  lock.Release();
  EXPECT_TRUE(Finishes(other));
}

TEST_F(NamedLockTest, ThreadsExcludeOneAnother) {
  constexpr int kThreads = 4, kRounds = 300;
  int counter = 0;  // unguarded but by the lock
  std::vector<std::future<void>> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.push_back(OnOtherThread([&] {
      TestLock lock(locks_, "count");
      for (int round = 0; round < kRounds; ++round) {
        lock.Wait();
        // The increment is split around a yield to widen the window for lost updates. If two
        // threads got in together, both could read 5 and both store 6, and the total would fall
        // short of 4 * 300 = 1200.
        const int seen = counter;
        std::this_thread::yield();
        counter = seen + 1;
        lock.Release();
      }
    }));
  }
  for (auto& thread : threads) ASSERT_TRUE(Finishes(thread));
  EXPECT_EQ(counter, kThreads * kRounds);
}

TEST_F(NamedLockTest, ThreadThatEndsOwningTheLockGivesItUp) {
  TestLock lock(locks_, "abandoned");
  // Two entries and no release: the end of the thread must give up both. The handle stays open in
  // the test, so closing it cannot be what frees the lock.
  OnOtherThread([&] {
    lock.Wait();
    lock.Wait();
  }).wait();
  std::future<void> next = OnOtherThread([&] {
    lock.Wait();
    lock.Release();
  });
  EXPECT_TRUE(Finishes(next));
}

// Objects destroyed while the process exits may still use settings files, after the thread's
// thread_local objects have gone.
TEST_F(NamedLockTest, LockStillWorksWhileTheProcessExits) {
  ChildProcess child([&] {
    // Static so that the captureless handler can reach it, as atexit takes a plain function
    // pointer, and never deleted so that it outlives every exit step.
    static TestLock* lock = new TestLock(locks_, "exit");
    std::atexit([] {
      if (!lock->Wait() || !lock->Wait() || !lock->Release() || !lock->Release()) _exit(1);
    });
    // std::exit destroys this thread's thread_local objects before it runs the atexit handlers,
    // which gives the order under test. The return after it only gives the lambda its int result.
    std::exit(0);
    return 2;
  });
  EXPECT_EQ(child.Wait(), 0);
}

TEST_F(NamedLockTest, DifferentNamesAreDifferentLocks) {
  // Two names of 1001 characters that differ only in the last would collide if a long name were
  // simply cut. The slash and newline in another case cannot go into a file name unchanged in the
  // slash's case.
  const std::string longName(1000, 'L');
  TestLock held(locks_, longName + "1");
  ASSERT_TRUE(held.Wait());
  for (const std::string& name : {longName + "2", std::string("count"), std::string("a/b\n")}) {
    std::future<void> other = OnOtherThread([&] {
      TestLock lock(locks_, name);
      lock.Wait();
      lock.Release();
    });
    EXPECT_TRUE(Finishes(other)) << name;
  }
  held.Release();
}

TEST_F(NamedLockTest, LockOutlivesAClosedHandleForTheOthers) {
  TestLock kept(locks_, "shared");
  { TestLock closed(locks_, "shared"); }
  // The other handle of this name is already closed here, and that must not have removed the lock
  // that newcomers contend for.
  ASSERT_TRUE(kept.Wait());
  std::future<void> other = OnOtherThread([&] {
    TestLock lock(locks_, "shared");
    lock.Wait();
    lock.Release();
  });
  EXPECT_TRUE(StillWaiting(other));
  kept.Release();
  EXPECT_TRUE(Finishes(other));
}

TEST_F(NamedLockTest, NullHandleIsRefused) {
  EXPECT_FALSE(locks_.WaitForLock(nullptr));
  EXPECT_EQ(os::GetLastError(), static_cast<std::uint32_t>(EBADF));
  EXPECT_FALSE(locks_.ReleaseLock(nullptr));
  EXPECT_FALSE(locks_.CloseLock(nullptr));
}

struct UnusableCase {
  const char* what;
  // An ASSERT that fails in here leaves only this function, and the test goes on to try the lock.
  std::function<void(const std::string& path)> plant;  // puts something in the lock file's place
  int error;
};

// Whatever stands where the lock file should be, the lock is refused at once: no link is
// followed, no FIFO waited on, nothing replaced.
TEST_F(NamedLockTest, SomethingElseInTheLockFilesPlaceIsRefused) {
  const std::string victim = private_.Directory() + "/victim";
  WriteFileBytes(victim, "keep");
  const std::vector<UnusableCase> cases = {
      {"symlink",
       [&](const std::string& path) { ASSERT_EQ(symlink(victim.c_str(), path.c_str()), 0); },
       ELOOP},
      {"dangling symlink",
       [&](const std::string& path) { ASSERT_EQ(symlink("/nonexistent/x", path.c_str()), 0); },
       ELOOP},
      {"fifo", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0666), 0); }, EINVAL},
      {"directory", [](const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0777), 0); },
       EINVAL},
  };
  auto security = locks_.InitializeLockSecurity();
  ASSERT_TRUE(security && locks_.AllowWaitAndReleaseOnly(*security));
  for (const UnusableCase& planted : cases) {
    // The description doubles as the lock name, so each case gets a file of its own.
    planted.plant(FileOf(planted.what));
    EXPECT_EQ(locks_.CreateNamedLock(planted.what, *security), nullptr) << planted.what;
    EXPECT_EQ(os::GetLastError(), static_cast<std::uint32_t>(planted.error)) << planted.what;
  }
  // Shows that the link to this file was not followed to truncate or overwrite it.
  EXPECT_EQ(ReadFileBytes(victim), "keep");
}

TEST_F(NamedLockTest, DirectoryThatCannotHoldLocksRefusesThem) {
  const std::string file = private_.Directory() + "/file";
  WriteFileBytes(file, "");
  const std::vector<std::pair<std::string, int>> directories = {
      {private_.Directory() + "/missing", ENOENT}, {file, ENOTDIR}};
  for (const auto& [directory, error] : directories) {
    os::posix::FileLocks elsewhere(directory);
    auto security = elsewhere.InitializeLockSecurity();
    // Setting up the security must succeed even for an unusable directory; the error is due only
    // when the lock is created.
    ASSERT_TRUE(elsewhere.AllowWaitAndReleaseOnly(*security));
    EXPECT_EQ(elsewhere.CreateNamedLock("x", *security), nullptr) << directory;
    EXPECT_EQ(os::GetLastError(), static_cast<std::uint32_t>(error)) << directory;
  }
}

}  // namespace
