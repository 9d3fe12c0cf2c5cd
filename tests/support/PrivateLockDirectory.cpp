// Test programs that make settings files by the hundred keep the lock files of those files in
// a directory of their own, removed when the tests end, instead of leaving one in the
// machine's lock directory for every temporary path they used.
#include <gtest/gtest.h>

#include <optional>

#include "TempDir.h"
#include "posix/FileLocks.h"

namespace {

class PrivateLockDirectory : public ::testing::Environment {
 public:
  void SetUp() override {
    directory_.emplace();
    locks_.emplace(directory_->Path().string());
    installed_.emplace(*locks_);
  }

  void TearDown() override {
    installed_.reset();
    locks_.reset();
    directory_.reset();
  }

 private:
  std::optional<TempDir> directory_;
  std::optional<os::posix::FileLocks> locks_;
  std::optional<os::ScopedLocks> installed_;
};

[[maybe_unused]] const ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new PrivateLockDirectory);

}  // namespace
