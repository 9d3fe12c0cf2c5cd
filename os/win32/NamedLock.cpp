// The named lock is a Windows mutex: the system already makes it machine-wide, owned by a
// thread, re-entrant with a count, and freed (abandoned) when its owner ends.
#include "os/NamedLock.h"

#include <windows.h>

namespace os {

namespace {

// Waiting and releasing: all that any account, the creator's included, may do with the lock.
constexpr DWORD kWaitAndRelease = SYNCHRONIZE | MUTEX_MODIFY_STATE;

// A security descriptor with an access list of one entry, and the SID that entry names; the
// descriptor points into both, so they live together.
struct MutexSecurity final : LockSecurity {
  SECURITY_DESCRIPTOR descriptor{};
  PSID everyone = nullptr;
  alignas(DWORD) unsigned char acl[128]{};

  ~MutexSecurity() override {
    if (everyone) FreeSid(everyone);
  }
};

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

  bool AllowWaitAndReleaseOnly(LockSecurity& base) override {
    auto& security = static_cast<MutexSecurity&>(base);
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    if (!security.everyone && !AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0,
                                                        0, 0, 0, &security.everyone)) {
      return false;
    }
    auto* acl = reinterpret_cast<PACL>(security.acl);
    return InitializeAcl(acl, sizeof security.acl, ACL_REVISION) &&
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

  bool ReleaseLock(LockHandle lock) override { return ReleaseMutex(ToHandle(lock)) != FALSE; }

  bool CloseLock(LockHandle lock) override { return CloseHandle(ToHandle(lock)) != FALSE; }
};

}  // namespace

NamedLocks& SystemLocks() {
  static MutexLocks locks;
  return locks;
}

}  // namespace os
