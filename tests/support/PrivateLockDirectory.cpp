// Test programs that make settings files by the hundred keep the lock files of those files in
// a directory of their own, removed when the tests end, instead of leaving one in the
// machine's lock directory for every temporary path they used.
#include <gtest/gtest.h>

#include <optional>

#include "PrivateLocks.h"

namespace {

class PrivateLockDirectory : public ::testing::Environment {
 public:
  void SetUp() override { locks_.emplace(); }
  void TearDown() override { locks_.reset(); }

 private:
  std::optional<PrivateLocks> locks_;
};

[[maybe_unused]] const ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new PrivateLockDirectory);

}  // namespace
