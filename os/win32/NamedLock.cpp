// The named lock is a Windows mutex: the system already makes it machine-wide, owned by a
// thread, re-entrant with a count, and freed (abandoned) when its owner ends.
#include "os/NamedLock.h"

#include <windows.h>

namespace os {

namespace {

// Waiting and releasing: all that any account, the creator's included, may do with the lock.
constexpr DWORD kWaitAndRelease = SYNCHRONIZE | MUTEX_MODIFY_STATE;

// A security descriptor with an access list of two entries, and the SIDs they name; the
// descriptor points into all of them, so they live together.
struct MutexSecurity final : LockSecurity {
  SECURITY_DESCRIPTOR descriptor{};
  PSID owner = nullptr;
  PSID everyone = nullptr;
  alignas(DWORD) unsigned char acl[128]{};

  ~MutexSecurity() override {
    if (owner) FreeSid(owner);
    if (everyone) FreeSid(everyone);
  }
};

// The SID `authority`-`rid`, made once per descriptor.
bool MakeSid(SID_IDENTIFIER_AUTHORITY authority, DWORD rid, PSID& sid) {
  return sid || AllocateAndInitializeSid(&authority, 1, rid, 0, 0, 0, 0, 0, 0, 0, &sid);
}

HANDLE ToHandle(LockHandle lock) {
  return reinterpret_cast<HANDLE>(lock);
}

class MutexLocks final : public NamedLocks {
 public:
  std::unique_ptr<LockSecurity> InitializeLockSecurity() override {
    auto security = std::make_unique<MutexSecurity>();
    if (!InitializeSecurityDescriptor(&security->descriptor, SECURITY_DESCRIPTOR_REVISION)) {
      return nullptr;
    }
    return security;
  }

  // Everyone may wait and release. So may the mutex's owner, and no more: without an entry for
  // OWNER RIGHTS (S-1-3-4) Windows would grant the owner reading and changing the access list
  // besides, and the account that created the mutex could shut the others out of it, who would
  // then fall back to a mutex of their own session.
  bool AllowWaitAndReleaseOnly(LockSecurity& base) override {
    auto& security = static_cast<MutexSecurity&>(base);
    if (!MakeSid(SECURITY_CREATOR_SID_AUTHORITY, SECURITY_CREATOR_OWNER_RIGHTS_RID,
                 security.owner) ||
        !MakeSid(SECURITY_WORLD_SID_AUTHORITY, SECURITY_WORLD_RID, security.everyone)) {
      return false;
    }
    auto* acl = reinterpret_cast<PACL>(security.acl);
    return InitializeAcl(acl, sizeof security.acl, ACL_REVISION) &&
           AddAccessAllowedAce(acl, ACL_REVISION, kWaitAndRelease, security.owner) &&
           AddAccessAllowedAce(acl, ACL_REVISION, kWaitAndRelease, security.everyone) &&
           SetSecurityDescriptorDacl(&security.descriptor, TRUE, acl, FALSE);
  }

  LockHandle CreateNamedLock(const std::string& name, const LockSecurity& base) override {
    auto& security = const_cast<MutexSecurity&>(static_cast<const MutexSecurity&>(base));
    SECURITY_ATTRIBUTES attributes{sizeof attributes, &security.descriptor, FALSE};
    // CreateMutexA would ask for every right, which the access list above refuses to every
    // account but the creator once the mutex exists: ask only for what the lock needs.
    return reinterpret_cast<LockHandle>(
        CreateMutexExA(&attributes, name.c_str(), 0, kWaitAndRelease));
  }

  bool WaitForLock(LockHandle lock) override {
    // An abandoned mutex belongs to the waiter now, as a released one would.
    const DWORD result = WaitForSingleObject(ToHandle(lock), INFINITE);
    return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
  }

  Wait WaitForLockWithin(LockHandle lock, std::uint32_t timeoutMs) override {
    const DWORD result = WaitForSingleObject(ToHandle(lock), timeoutMs);
    if (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED) return Wait::kTaken;
    return result == WAIT_TIMEOUT ? Wait::kTimedOut : Wait::kFailed;
  }

  bool ReleaseLock(LockHandle lock) override { return ReleaseMutex(ToHandle(lock)) != FALSE; }

  bool CloseLock(LockHandle lock) override { return CloseHandle(ToHandle(lock)) != FALSE; }
};

}  // namespace

NamedLocks& SystemLocks() {
  static MutexLocks locks;
  return locks;
}

}  // namespace os
