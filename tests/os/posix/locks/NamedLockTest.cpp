// The Linux named lock inside one process: its file, re-entry, and threads that exclude one
// another as processes do.
#include <fcntl.h>
#include <pwd.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstddef>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <set>
#include <thread>
#include <vector>

#include "LockTesting.h"
#include "SystemCallFaults.h"
#include "os/SystemErrors.h"
#include "os/posix/locks/LockFiles.h"

namespace {

using namespace std::chrono_literals;

// Runs `body` on a thread of its own; the future tells when it has finished.
std::future<void> OnOtherThread(std::function<void()> body) {
  return std::async(std::launch::async, std::move(body));
}

bool StillWaiting(std::future<void>& done) {
  return done.wait_for(150ms) == std::future_status::timeout;
}

bool Finishes(std::future<void>& done) {
  return done.wait_for(60s) == std::future_status::ready;
}

class NamedLockTest : public ::testing::Test {
 protected:
  std::string FileOf(const std::string& name) const {
    return private_.Directory() + "/" + os::posix::LockFileName(name);
  }

  PrivateLocks private_;
  os::NamedLocks& locks_ = private_.Locks();
};

TEST_F(NamedLockTest, LockFileIsReadableByAllAndWritableByNoneWhateverTheUmask) {
  const mode_t previous = umask(077);
  TestLock lock(locks_, "Global\\umask");
  umask(previous);
  struct stat status {};
  ASSERT_EQ(lstat(FileOf("umask").c_str(), &status), 0);
  EXPECT_TRUE(S_ISREG(status.st_mode));
  EXPECT_EQ(status.st_mode & 07777, 0444u);
  EXPECT_EQ(status.st_size, 0);
  // Nothing is left behind from making it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(private_.Directory()), {}), 1);
}

TEST_F(NamedLockTest, OwnerEntersAgainThroughAnyHandleAndMustLeaveAsOften) {
  TestLock first(locks_, "Global\\nest");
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
  EXPECT_FALSE(first.Release());
  EXPECT_EQ(os::GetLastError(), static_cast<std::uint32_t>(EPERM));
}

TEST_F(NamedLockTest, OnlyTheOwningThreadCanRelease) {
  TestLock lock(locks_, "owner");
  ASSERT_TRUE(lock.Wait());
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
    static TestLock* lock = new TestLock(locks_, "exit");
    std::atexit([] {
      if (!lock->Wait() || !lock->Wait() || !lock->Release() || !lock->Release()) _exit(1);
    });
    std::exit(0);
    return 2;
  });
  EXPECT_EQ(child.Wait(), 0);
}

TEST_F(NamedLockTest, DifferentNamesAreDifferentLocks) {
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

// Puts something other than a usable lock file at `path`.
using Plant = std::function<void(const std::string& path)>;

// Whatever stands where the lock file should be, it is neither followed, nor waited on, nor
// replaced: it is passed over for the next place, where the lock works as ever, and where every
// other account, deciding from the same facts, finds it too.
TEST_F(NamedLockTest, SomethingElseInTheLockFilesPlaceIsPassedOver) {
  const std::string victim = private_.Directory() + "/victim";
  WriteFileBytes(victim, "keep");
  const auto fileWithBits = [](mode_t mode) {
    return [mode](const std::string& path) {
      WriteFileBytes(path, "");
      ASSERT_EQ(chmod(path.c_str(), mode), 0);
    };
  };
  const std::vector<std::pair<std::string, Plant>> cases = {
      {"symlink",
       [&](const std::string& path) { ASSERT_EQ(symlink(victim.c_str(), path.c_str()), 0); }},
      {"dangling symlink",
       [](const std::string& path) { ASSERT_EQ(symlink("/nonexistent/x", path.c_str()), 0); }},
      {"fifo", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0666), 0); }},
      {"directory", [](const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0777), 0); }},
      {"unreadable file", fileWithBits(0)},
      {"writable file", fileWithBits(0666)},
  };
  for (const auto& [what, plant] : cases) {
    const std::string first = FileOf(what);
    plant(first);
    if (HasFatalFailure()) return;
    struct stat planted {};
    ASSERT_EQ(lstat(first.c_str(), &planted), 0) << what;
    TestLock lock(locks_, what);
    ASSERT_TRUE(lock.Wait()) << what;
    const std::string next =
        private_.Directory() + "/" + os::posix::LockCandidateName(os::posix::LockFileName(what), 1);
    const int other = open(next.c_str(), O_RDONLY | O_NOFOLLOW);
    ASSERT_GE(other, 0) << what;
    EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0) << what << ": the lock is not held there";
    close(other);
    EXPECT_TRUE(lock.Release()) << what;
    struct stat after {};
    ASSERT_EQ(lstat(first.c_str(), &after), 0) << what;
    EXPECT_EQ(after.st_ino, planted.st_ino) << what;
    EXPECT_EQ(after.st_mode, planted.st_mode) << what;
  }
  EXPECT_EQ(ReadFileBytes(victim), "keep");
}

// Planted at every place up to some, the lock goes to the first free one after them.
TEST_F(NamedLockTest, PlacesPlantedInARowArePassedOver) {
  const std::string fileName = os::posix::LockFileName("row");
  for (std::uint32_t candidate = 0; candidate < 5; ++candidate) {
    const std::string path =
        private_.Directory() + "/" + os::posix::LockCandidateName(fileName, candidate);
    ASSERT_EQ(mkfifo(path.c_str(), 0666), 0);
  }
  TestLock lock(locks_, "row");
  ASSERT_TRUE(lock.Wait());
  struct stat status {};
  EXPECT_EQ(lstat((private_.Directory() + "/" + os::posix::LockCandidateName(fileName, 5)).c_str(),
                  &status),
            0);
  EXPECT_TRUE(S_ISREG(status.st_mode));
  EXPECT_TRUE(lock.Release());
}

// The places are bounded: something planted at every one of them makes the lock impossible to
// have, which fails at once (and the settings file's operations with it), never leaving them
// to go on without the lock.
TEST_F(NamedLockTest, EveryPlacePlantedMakesNoLock) {
  const std::string fileName = os::posix::LockFileName("everywhere");
  for (std::uint32_t candidate = 0; candidate < os::posix::kLockPlaces; ++candidate) {
    const std::string path =
        private_.Directory() + "/" + os::posix::LockCandidateName(fileName, candidate);
    ASSERT_EQ(mkfifo(path.c_str(), 0666), 0);
  }
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(locks_.CreateNamedLock("everywhere", *locks_.InitializeLockSecurity()), nullptr);
  EXPECT_EQ(os::GetLastError(), static_cast<std::uint32_t>(ENOLCK));
  EXPECT_TRUE(locks_.TakenByOthers(os::GetLastError()));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
}

// A lock file whose maker flips its bits (or swaps it with a link) makes an open fail while a
// usable file stands there a moment later: the place is looked at again, and the lock is had.
TEST_F(NamedLockTest, AnOpenThatFailsWhileTheFileIsUsableIsTriedAgain) {
  { TestLock made(locks_, "flipping"); }
  SystemCallFaults faults(private_.Directory());
  faults.FailEvery("open", EACCES, 0, 1);
  TestLock lock(locks_, "flipping");
  ASSERT_NE(lock.Handle(), nullptr);
  EXPECT_TRUE(lock.Wait());
  EXPECT_TRUE(lock.Release());
}

// A lock file's standing is looked at through its descriptor and, when that look fails,
// through its path: a lock file removed meanwhile is made again, never held where it was.
TEST_F(NamedLockTest, AStandingThatCannotBeLookedAtIsLookedAtThroughThePath) {
  TestLock lock(locks_, "looked-at");
  ASSERT_TRUE(lock.Wait());
  ASSERT_TRUE(lock.Release());
  ASSERT_EQ(unlink(FileOf("looked-at").c_str()), 0);
  SystemCallFaults faults(private_.Directory());
  faults.FailEvery("fstat", EIO, 0, 1);
  EXPECT_TRUE(lock.Wait());
  EXPECT_TRUE(std::filesystem::exists(FileOf("looked-at")));
  EXPECT_TRUE(lock.Release());
}

// A lock the system will not give (no flock to be had, no guard to be made) is not had: the
// wait fails with the system's reason, bounded or not, and leaves the lock free for others.
TEST_F(NamedLockTest, ALockTheSystemWillNotGiveIsNotHadAndStaysFree) {
  struct Case {
    const char* call;
    int code;
    bool bounded;
  };
  for (const Case c : {Case{"flock", ENOLCK, false}, Case{"flock", ENOLCK, true},
                       Case{"socket", EMFILE, false}}) {
    const std::string name = std::string("refused-") + c.call + (c.bounded ? "-bounded" : "");
    TestLock lock(locks_, name);
    ASSERT_NE(lock.Handle(), nullptr) << name;
    {
      SystemCallFaults faults(private_.Directory());
      faults.FailEvery(c.call, c.code);
      if (c.bounded) {
        EXPECT_EQ(locks_.WaitForLockWithin(lock.Handle(), 100), os::NamedLocks::Wait::kFailed)
            << name;
      } else {
        EXPECT_FALSE(lock.Wait()) << name;
      }
      EXPECT_EQ(os::GetLastError(), static_cast<std::uint32_t>(c.code)) << name;
    }
    const int other = open(FileOf(name).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(other, 0) << name;
    EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), 0) << name;  // nobody holds it
    close(other);
    EXPECT_TRUE(lock.Wait()) << name;
    EXPECT_TRUE(lock.Release()) << name;
  }
}

// The owner of a lock file may hold a lease on it, and then every open of it fails at once:
// the place is passed over like anything else planted there, for the next one, and the lock is
// held there, never dropped.
TEST_F(NamedLockTest, LeasedLockFileIsPassedOver) {
  const std::string first = FileOf("leased");
  WriteFileBytes(first, "");
  ASSERT_EQ(chmod(first.c_str(), 0444), 0);
  const int leased = open(first.c_str(), O_RDONLY);
  ASSERT_GE(leased, 0);
  const auto handler = signal(SIGIO, SIG_IGN);  // how the kernel tells of a break
  ASSERT_EQ(fcntl(leased, F_SETLEASE, F_WRLCK), 0) << strerror(errno);
  {
    TestLock lock(locks_, "leased");
    ASSERT_TRUE(lock.Wait());
    const std::string next = private_.Directory() + "/" +
                             os::posix::LockCandidateName(os::posix::LockFileName("leased"), 1);
    const int other = open(next.c_str(), O_RDONLY | O_NOFOLLOW);
    ASSERT_GE(other, 0);
    EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0) << "the lock is not held at the next place";
    close(other);
    EXPECT_TRUE(lock.Release());
  }
  fcntl(leased, F_SETLEASE, F_UNLCK);
  close(leased);
  signal(SIGIO, handler);
}

// A long name's places fit a directory entry and stay apart.
TEST(LockCandidateNames, FitADirectoryEntryAndDiffer) {
  const std::string fileName = os::posix::LockFileName(std::string(400, 'x'));
  std::set<std::string> names;
  for (std::uint32_t candidate = 0; candidate < 20; ++candidate) {
    const std::string name = os::posix::LockCandidateName(fileName, candidate);
    EXPECT_LE(name.size(), static_cast<std::size_t>(NAME_MAX));
    names.insert(name);
  }
  EXPECT_EQ(names.size(), 20u);
}

TEST_F(NamedLockTest, DirectoryThatCannotHoldLocksRefusesThem) {
  const std::string file = private_.Directory() + "/file";
  WriteFileBytes(file, "");
  const std::vector<std::pair<std::string, int>> directories = {
      {private_.Directory() + "/missing", ENOENT}, {file, ENOTDIR}};
  for (const auto& [directory, error] : directories) {
    os::posix::FileLocks elsewhere(directory);
    auto security = elsewhere.InitializeLockSecurity();
    ASSERT_TRUE(elsewhere.AllowWaitAndReleaseOnly(*security));
    EXPECT_EQ(elsewhere.CreateNamedLock("x", *security), nullptr) << directory;
    EXPECT_EQ(os::GetLastError(), static_cast<std::uint32_t>(error)) << directory;
  }
}

// An abstract socket name may hold line breaks: one that poses as the line of another socket
// bound to the lock's guard makes nobody its holder.
TEST_F(NamedLockTest, ANameThatPosesAsTheGuardsLineNamesNobody) {
  const auto bound = [](const std::string& name) {
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    name.copy(address.sun_path + 1, sizeof address.sun_path - 1);
    EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address),
                   static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size())),
              0);
    return fd;
  };
  const int innocent = bound("innocent" + std::to_string(getpid()));
  struct stat status {};
  ASSERT_EQ(fstat(innocent, &status), 0);
  const std::string fileName = os::posix::LockFileName("posed");
  const int forger = bound("x\n0000000000000000: 00000002 00000000 00000000 0002 01 " +
                           std::to_string(status.st_ino) + " @" +
                           os::posix::GuardName(private_.Directory(), fileName));
  for (const std::string& line : locks_.DescribeHolders("posed")) {
    EXPECT_EQ(line.find("guard"), std::string::npos) << line;
  }
  close(forger);
  close(innocent);
}

// What stands in a lock file's place and cannot be one is named with its owner: it sends every
// user of the lock further.
TEST_F(NamedLockTest, PlantedPlacesAreNamedWithTheirOwner) {
  ASSERT_EQ(mkfifo(FileOf("planted").c_str(), 0666), 0);
  const std::vector<std::string> lines = locks_.DescribeHolders("planted");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], FileOf("planted") + ": passed over, put there by " +
                          getpwuid(geteuid())->pw_name);
}

}  // namespace
