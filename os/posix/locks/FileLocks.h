#pragma once
// The Linux named locks. Each lock is a file in a directory that every account and session of
// the machine shares. Processes exclude one another by an flock on one open file description
// per process, and, against an account that removes or changes a lock file it made, by a guard
// that nobody can plant (see HoldGuard); the threads of a process exclude one another by a
// mutex that also records the owning thread and how often it entered, so the owner can enter
// again. The kernel drops the flock and the guard when the process ends, however it ends; a
// thread that ends owning a lock gives it up.

#include <chrono>
#include <optional>
#include <string>

#include "os/NamedLock.h"

namespace os::posix {

// The machine's directory for lock files (the Filesystem Hierarchy Standard's /run/lock, also
// reached as /var/lock). Every account may create files there, nobody may remove or replace
// another account's file (sticky bit), it is the same for every session and service (unlike
// /tmp, which a service may get a private copy of, or /run/user), and it is neither cleaned by
// age nor emptied when an account logs out (unlike /dev/shm, which logind empties of a
// departing account's files).
inline constexpr const char* kLockDirectory = "/run/lock";

class FileLocks final : public NamedLocks {
 public:
  // Keeps its lock files in `directory`.
  explicit FileLocks(std::string directory);

  std::unique_ptr<LockSecurity> InitializeLockSecurity() override;
  bool AllowWaitAndReleaseOnly(LockSecurity& security) override;
  LockHandle CreateNamedLock(const std::string& name, const LockSecurity& security) override;
  bool WaitForLock(LockHandle lock) override;
  Wait WaitForLockWithin(LockHandle lock, std::uint32_t timeoutMs) override;
  bool ReleaseLock(LockHandle lock) override;
  bool CloseLock(LockHandle lock) override;
  bool TakenByOthers(std::uint32_t code) override;
  std::vector<std::string> DescribeHolders(const std::string& name) override;

 private:
  // Takes the lock for the calling thread, waiting until `deadline` (none: without limit).
  Wait Take(LockHandle lock, std::optional<std::chrono::steady_clock::time_point> deadline);

  const std::string directory_;
};

}  // namespace os::posix
