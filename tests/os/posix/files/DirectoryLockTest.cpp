// The lock that serialises writers of one directory: taken when free, waited for while a
// writer holds it, and a write refused, never let through, when someone keeps it.

#include <chrono>
#include <thread>

#include "EngineTest.h"
#include "os/posix/files/DirectoryLock.h"

namespace {

using namespace std::chrono_literals;
using os::ini::DirectoryLock;

TEST_F(EngineTest, DirectoryLockTakenWhenFree) {
  DirectoryLock lock;
  EXPECT_EQ(lock.Acquire(dir_.Path().string()), 0);
  EXPECT_TRUE(lock.Held());
}

TEST_F(EngineTest, DirectoryLockWaitsForHolder) {
  auto holder = std::make_unique<DirectoryLock>();
  ASSERT_EQ(holder->Acquire(dir_.Path().string()), 0);
  std::thread release([&] {
    std::this_thread::sleep_for(20ms);
    holder.reset();
  });
  DirectoryLock lock;
  EXPECT_EQ(lock.Acquire(dir_.Path().string()), 0);
  EXPECT_TRUE(lock.Held());
  release.join();
}

TEST_F(EngineTest, DirectoryLockRefusedWhenKept) {
  DirectoryLock holder;
  ASSERT_EQ(holder.Acquire(dir_.Path().string()), 0);
  DirectoryLock lock;
  EXPECT_EQ(lock.Acquire(dir_.Path().string(), 30ms), EWOULDBLOCK);
  EXPECT_FALSE(lock.Held());
}

TEST_F(EngineTest, DirectoryLockOfMissingDirectory) {
  WriteFileBytes(dir_.File("plain"), "x");
  DirectoryLock lock;
  EXPECT_EQ(lock.Acquire(dir_.File("missing")), ENOENT);
  EXPECT_EQ(lock.Acquire(dir_.File("plain")), ENOTDIR);
  EXPECT_FALSE(lock.Held());
}

}  // namespace
