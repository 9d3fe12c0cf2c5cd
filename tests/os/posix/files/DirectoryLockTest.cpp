// The lock that serialises writers of one directory: taken when free, waited for while a
// writer holds it, and a write refused, never let through, when someone keeps it.

#include <chrono>
#include <memory>
#include <thread>

#include "EngineTest.h"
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

// The walk to a file reaches no directory that is missing or no directory at all.
TEST_F(EngineTest, PlaceUnderMissingDirectory) {
  WriteFileBytes(dir_.File("plain"), "x");
  FilePlace place;
  EXPECT_EQ(os::ini::OpenPlace(dir_.File("missing/test.ini"), place), ENOENT);
  EXPECT_EQ(os::ini::OpenPlace(dir_.File("plain/test.ini"), place), ENOTDIR);
}

}  // namespace
