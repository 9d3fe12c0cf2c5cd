#include <sys/stat.h>

#include <cerrno>

#include "FileLocks.h"
#include "LockHolders.h"
#include "LockTable.h"
#include "os/SystemErrors.h"

namespace os {

// One handle: a reference to the process's entry for the lock.
struct NamedLock {
  std::shared_ptr<posix::ProcessLock> entry;
};

NamedLocks& SystemLocks() {
  // Never destroyed: settings files may still close their locks while the process exits.
  static posix::FileLocks* const locks = new posix::FileLocks(posix::kLockDirectory);
  return *locks;
}

}  // namespace os

namespace os::posix {

namespace {

// What a security descriptor comes to here: the permission bits of a new lock file.
struct FileLockSecurity final : LockSecurity {
  mode_t mode = 0;
};

bool Fail(int error) {
  SetLastError(static_cast<std::uint32_t>(error));
  return false;
}

}  // namespace

FileLocks::FileLocks(std::string directory) : directory_(std::move(directory)) {}

std::unique_ptr<LockSecurity> FileLocks::InitializeLockSecurity() {
  return std::make_unique<FileLockSecurity>();
}

bool FileLocks::AllowWaitAndReleaseOnly(LockSecurity& security) {
  // Waiting and releasing need only a descriptor to flock, and a read-only one will do: every
  // account may read the file and none may write it. Only the file's owner may change that, as
  // only a Windows object's owner may change its access list.
  static_cast<FileLockSecurity&>(security).mode = kLockFileMode;
  return true;
}

LockHandle FileLocks::CreateNamedLock(const std::string& name, const LockSecurity& security) {
  auto entry =
      OpenProcessLock(directory_, name, static_cast<const FileLockSecurity&>(security).mode);
  if (!entry) {
    Fail(errno);
    return nullptr;
  }
  return new NamedLock{std::move(entry)};
}

bool FileLocks::WaitForLock(LockHandle lock) {
  return Take(lock, std::nullopt) == Wait::kTaken;
}

NamedLocks::Wait FileLocks::WaitForLockWithin(LockHandle lock, std::uint32_t timeoutMs) {
  return Take(lock, std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs));
}

NamedLocks::Wait FileLocks::Take(LockHandle lock, std::optional<Deadline> deadline) {
  if (!lock) {
    Fail(EBADF);
    return Wait::kFailed;
  }
  const std::shared_ptr<ProcessLock>& entry = lock->entry;
  const auto self = std::this_thread::get_id();
  std::unique_lock guard(entry->mutex);
  if (entry->owner == self) {
    ++entry->entries;
    return Wait::kTaken;
  }
  const auto free = [&] { return entry->owner == std::thread::id(); };
  if (!deadline) {
    entry->released.wait(guard, free);
  } else if (!entry->released.wait_until(guard, *deadline, free)) {
    return Wait::kTimedOut;
  }
  // Claimed inside the process before the flock, so that the other threads wait on the mutex
  // and never flock the description the process shares.
  entry->owner = self;
  guard.unlock();
  const int error = TakeProcessLock(*entry, deadline);
  guard.lock();
  if (error != 0) {
    entry->owner = {};
    entry->released.notify_one();
    if (error == ETIMEDOUT) return Wait::kTimedOut;
    Fail(error);
    return Wait::kFailed;
  }
  entry->entries = 1;
  BecomeOwner(entry);
  return Wait::kTaken;
}

bool FileLocks::ReleaseLock(LockHandle lock) {
  if (!lock) return Fail(EBADF);
  std::shared_ptr<ProcessLock> dropped;  // let go of after the mutex below
  ProcessLock& entry = *lock->entry;
  std::lock_guard guard(entry.mutex);
  if (entry.owner != std::this_thread::get_id()) return Fail(EPERM);
  if (--entry.entries == 0) dropped = StopOwning(entry);
  return true;
}

bool FileLocks::CloseLock(LockHandle lock) {
  if (!lock) return Fail(EBADF);
  delete lock;
  return true;
}

bool FileLocks::TakenByOthers(std::uint32_t code) {
  return code == static_cast<std::uint32_t>(kLockPlacesTaken);
}

std::vector<std::string> FileLocks::DescribeHolders(const std::string& name) {
  return DescribeLockHolders(directory_, LockFileName(name));
}

}  // namespace os::posix
