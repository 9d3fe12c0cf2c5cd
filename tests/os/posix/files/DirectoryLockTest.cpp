// The lock that serialises writers of one directory: taken when free, waited for while a
// writer holds it, and a write refused, never let through, when someone keeps it.

#include <chrono>
#include <memory>
#include <thread>

#include "EngineTest.h"
#include "SystemCallFaults.h"
#include "os/posix/files/DirectoryLock.h"
#include "os/posix/files/FilePaths.h"

namespace {

using namespace std::chrono_literals;
using os::ini::DirectoryLock;
using os::ini::FilePlace;

// The place of a file in the test's directory, whose lock the tests take.
FilePlace PlaceIn(const std::string& file) {
  FilePlace place;
  EXPECT_EQ(os::ini::OpenPlace(file, place), 0);
  return place;
}

TEST_F(EngineTest, DirectoryLockTakenWhenFree) {
  DirectoryLock lock;
  EXPECT_EQ(lock.Acquire(PlaceIn(Path())), 0);
  EXPECT_TRUE(lock.Held());
}

// A waiter gets the lock once its holder lets go, after a moment or after seconds: a writer of
// a file near the largest the engine writes holds it that long, where a bound of a second made
// the one behind it fail.
TEST_F(EngineTest, DirectoryLockWaitsForHolder) {
  for (const std::chrono::milliseconds hold : {20ms, 1500ms}) {
    auto holder = std::make_unique<DirectoryLock>();
    ASSERT_EQ(holder->Acquire(PlaceIn(Path())), 0);
    std::thread release([&] {
      std::this_thread::sleep_for(hold);
      holder.reset();
    });
    DirectoryLock lock;
    EXPECT_EQ(lock.Acquire(PlaceIn(Path())), 0) << hold.count() << " ms";
    EXPECT_TRUE(lock.Held());
    release.join();
  }
}

TEST_F(EngineTest, DirectoryLockRefusedWhenKept) {
  DirectoryLock holder;
  ASSERT_EQ(holder.Acquire(PlaceIn(Path())), 0);
  DirectoryLock lock;
  EXPECT_EQ(lock.Acquire(PlaceIn(Path()), 30ms), EWOULDBLOCK);
  EXPECT_FALSE(lock.Held());
}

// A waiter that the system will not let wait in the kernel's queue (no descriptor left for the
// waiting thread, or a wait refused) fails with the system's reason and holds nothing.
TEST_F(EngineTest, DirectoryLockWaitTheSystemRefusesFails) {
  struct Case {
    const char* call;
    int passing;  // calls of that name that go through first
    int code;
  };
  // The first flock is the look without waiting, which finds the lock taken.
  for (const Case c : {Case{"dup", 0, EMFILE}, Case{"flock", 1, ENOLCK}}) {
    DirectoryLock holder;
    ASSERT_EQ(holder.Acquire(PlaceIn(Path())), 0);
    const FilePlace place = PlaceIn(Path());
    SystemCallFaults faults(dir_.Path().string());
    faults.FailEvery(c.call, c.code, c.passing, 1);
    DirectoryLock lock;
    EXPECT_EQ(lock.Acquire(place, 5s), c.code) << c.call;
    EXPECT_FALSE(lock.Held()) << c.call;
  }
}

// A waiter that gave up is granted the lock all the same when its holder lets go: its thread
// lets go at once, and the next writer has the lock.
TEST_F(EngineTest, DirectoryLockGrantedAfterTheWaiterGaveUpIsPassedOn) {
  auto holder = std::make_unique<DirectoryLock>();
  ASSERT_EQ(holder->Acquire(PlaceIn(Path())), 0);
  DirectoryLock gaveUp;
  ASSERT_EQ(gaveUp.Acquire(PlaceIn(Path()), 30ms), EWOULDBLOCK);
  holder.reset();
  DirectoryLock next;
  EXPECT_EQ(next.Acquire(PlaceIn(Path()), 5s), 0);
  EXPECT_TRUE(next.Held());
}

// The walk to a file reaches no directory that is missing or no directory at all.
TEST_F(EngineTest, PlaceUnderMissingDirectory) {
  WriteFileBytes(dir_.File("plain"), "x");
  FilePlace place;
  EXPECT_EQ(os::ini::OpenPlace(dir_.File("missing/test.ini"), place), ENOENT);
  EXPECT_EQ(os::ini::OpenPlace(dir_.File("plain/test.ini"), place), ENOTDIR);
}

}  // namespace
