#pragma once
// A named lock shared by every process of the machine, whatever its account or session: on
// Windows a named mutex, on Linux the backend's own equivalent. The lock is owned by a thread,
// its owner may enter it again (each entry needs its own release), and the system frees it
// when the owner ends without releasing it.
//
// Failures come back the way the Windows calls report them, a null or false result with the
// reason in the last-error code (SystemErrors.h), so the caller's messages read the same on
// both platforms.

#include <memory>
#include <string>
#include <vector>

#include "LockHandle.h"

namespace os {

// Who may do what with a lock object. Windows: a security descriptor with its access list;
// Linux: the permission bits of the file that stands for the lock.
class LockSecurity {
 public:
  virtual ~LockSecurity() = default;
};

class NamedLocks {
 public:
  virtual ~NamedLocks() = default;

  // An empty protection that grants nobody anything (InitializeSecurityDescriptor); null on
  // failure.
  virtual std::unique_ptr<LockSecurity> InitializeLockSecurity() = 0;

  // Lets every account wait on the lock and release it, and nothing more: nobody may change the
  // protection or take the object over (an access list for Everyone with SYNCHRONIZE and
  // MUTEX_MODIFY_STATE, attached with SetSecurityDescriptorDacl). False on failure.
  virtual bool AllowWaitAndReleaseOnly(LockSecurity& security) = 0;

  // Opens the lock of that name, creating it with `security` where it does not exist yet
  // (CreateMutexExA asking for SYNCHRONIZE | MUTEX_MODIFY_STATE only, not initially owned,
  // handle not inherited by child processes). "Global\" in front of a name asks for the
  // machine-wide namespace, a bare name for the caller's session. Null on failure.
  virtual LockHandle CreateNamedLock(const std::string& name, const LockSecurity& security) = 0;

  // Waits without time-out until the calling thread owns the lock; at once when it owns it
  // already (WaitForSingleObject with INFINITE). A lock whose owner ended without releasing
  // it is taken over as if it had been released. False when the wait failed.
  virtual bool WaitForLock(LockHandle lock) = 0;

  // WaitForLock, waiting at most `timeoutMs` milliseconds (0: only a look), as
  // WaitForSingleObject with a time-out does: kFailed with the reason in the last-error code,
  // or kTimedOut when another owner kept the lock for all that time.
  enum class Wait { kTaken, kTimedOut, kFailed };
  virtual Wait WaitForLockWithin(LockHandle lock, std::uint32_t timeoutMs) = 0;

  // Gives up one entry of the calling thread; the lock is free for others once every entry
  // has been given up (ReleaseMutex). False when the calling thread does not own it.
  virtual bool ReleaseLock(LockHandle lock) = 0;

  // Closes the handle (CloseHandle). The lock itself lives on for the other handles to it.
  virtual bool CloseLock(LockHandle lock) = 0;

  // Whether a lock that could not be made or waited for failed because other accounts took
  // every place it may have (`code` the last-error code of the failure): an operation must
  // then fail rather than go on without it. Windows has no such failure.
  virtual bool TakenByOthers(std::uint32_t code) {
    static_cast<void>(code);
    return false;
  }

  // Who holds the lock of that name and who waits for it, one line each, for an administrator
  // looking for the process that keeps the others waiting. Empty when nobody does, or where the
  // system does not tell (Windows names no mutex's owner).
  virtual std::vector<std::string> DescribeHolders(const std::string& name) {
    static_cast<void>(name);
    return {};
  }
};

// The system's own locks.
NamedLocks& SystemLocks();

namespace detail {
inline NamedLocks* replacementLocks = nullptr;
}

// The locks every settings file uses: the system's, unless a test has put others in front.
inline NamedLocks& Locks() {
  return detail::replacementLocks ? *detail::replacementLocks : SystemLocks();
}

// Puts other locks in front of the system's for as long as it lives (tests wrap the system's
// locks to make chosen calls fail, or keep their lock files in a directory of their own).
class ScopedLocks {
 public:
  explicit ScopedLocks(NamedLocks& replacement) : previous_(detail::replacementLocks) {
    detail::replacementLocks = &replacement;
  }
  ~ScopedLocks() { detail::replacementLocks = previous_; }
  ScopedLocks(const ScopedLocks&) = delete;
  ScopedLocks& operator=(const ScopedLocks&) = delete;

 private:
  NamedLocks* previous_;
};

}  // namespace os
