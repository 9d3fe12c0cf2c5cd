// The Windows lock object as the settings files make it: a named mutex in the machine-wide
// namespace, open to every account for waiting and releasing only, never inherited by child
// processes, re-entrant for its owner, and taken over when its owner ends without releasing.
#include <aclapi.h>
#include <gtest/gtest.h>
#include <windows.h>
#include <winternl.h>

#include <string>
#include <thread>

#include "Wine.h"
#include "os/NamedLock.h"
#include "settings/FileLock.h"
#include "settings/SafeIniFiles.h"

namespace {

constexpr DWORD kWaitAndRelease = SYNCHRONIZE | MUTEX_MODIFY_STATE;

class Mutex : public ::testing::Test {
 protected:
  void SetUp() override {
    name_ = "safeini mutex test " + std::to_string(GetCurrentProcessId()) + " " +
            ::testing::UnitTest::GetInstance()->current_test_info()->name();
    lock_ = CreateFileLock(name_);
    ASSERT_NE(lock_, nullptr);
  }
  void TearDown() override { os::Locks().CloseLock(lock_); }

  HANDLE Handle() const { return reinterpret_cast<HANDLE>(lock_); }
  HANDLE Open(DWORD access) const {
    return OpenMutexA(access, FALSE, ("Global\\" + name_).c_str());
  }

  std::string name_;
  os::LockHandle lock_ = nullptr;
};

TEST_F(Mutex, LivesInTheGlobalNamespace) {
  HANDLE other = Open(kWaitAndRelease);
  ASSERT_NE(other, nullptr) << GetLastError();
  CloseHandle(other);
}

TEST_F(Mutex, HandleGrantsWaitAndReleaseOnlyAndIsNotInherited) {
  DWORD flags = 0;
  ASSERT_TRUE(GetHandleInformation(Handle(), &flags));
  EXPECT_EQ(flags & HANDLE_FLAG_INHERIT, 0u);
  PUBLIC_OBJECT_BASIC_INFORMATION basic{};
  ASSERT_EQ(NtQueryObject(Handle(), ObjectBasicInformation, &basic, sizeof basic, nullptr), 0);
  EXPECT_EQ(basic.GrantedAccess, kWaitAndRelease);
}

TEST_F(Mutex, NobodyMayTakeMoreThanWaitAndRelease) {
  SKIP_UNDER_WINE("Wine 8 opens a named mutex with any rights asked for, whatever its access list");
  for (DWORD access : {DWORD{MUTEX_ALL_ACCESS}, DWORD{WRITE_OWNER}, DWORD{DELETE}}) {
    EXPECT_EQ(Open(access), nullptr) << access;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << access;
  }
}

// The owner keeps no right of its own beyond the others': it may neither read nor change the
// protection, so it cannot shut the other accounts out of the mutex.
TEST_F(Mutex, OwnerMayNeitherReadNorChangeTheProtection) {
  SKIP_UNDER_WINE("Wine 8 opens a named mutex with any rights asked for, whatever its access list");
  for (DWORD access : {DWORD{READ_CONTROL}, DWORD{WRITE_DAC}}) {
    EXPECT_EQ(Open(access), nullptr) << access;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << access;
  }
}

// The protection itself, read where the system lets the owner read it (Wine does): two entries,
// OWNER RIGHTS and Everyone, each allowed to wait and to release, nothing more.
TEST_F(Mutex, AccessListGrantsTheOwnerNoMoreThanEveryone) {
  HANDLE reader = Open(READ_CONTROL);
  if (!reader) GTEST_SKIP() << "the owner may not read the protection, as intended";
  PACL acl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_EQ(GetSecurityInfo(reader, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                            &acl, nullptr, &descriptor),
            static_cast<DWORD>(ERROR_SUCCESS));
  ASSERT_NE(acl, nullptr);
  ASSERT_EQ(acl->AceCount, 2);
  SID_IDENTIFIER_AUTHORITY creator = SECURITY_CREATOR_SID_AUTHORITY;
  SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
  PSID ownerRights = nullptr;
  PSID everyone = nullptr;
  ASSERT_TRUE(AllocateAndInitializeSid(&creator, 1, SECURITY_CREATOR_OWNER_RIGHTS_RID, 0, 0, 0, 0,
                                       0, 0, 0, &ownerRights));
  ASSERT_TRUE(
      AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone));
  const PSID expected[] = {ownerRights, everyone};
  for (DWORD index = 0; index < 2; ++index) {
    void* entry = nullptr;
    ASSERT_TRUE(GetAce(acl, index, &entry));
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
    EXPECT_EQ(allowed->Header.AceType, ACCESS_ALLOWED_ACE_TYPE) << index;
    EXPECT_EQ(allowed->Mask, kWaitAndRelease) << index;
    EXPECT_TRUE(EqualSid(&allowed->SidStart, expected[index])) << index;
  }
  FreeSid(ownerRights);
  FreeSid(everyone);
  LocalFree(descriptor);
  CloseHandle(reader);
}

TEST_F(Mutex, OwnerEntersAgainAndMustLeaveAsOften) {
  os::NamedLocks& locks = os::Locks();
  ASSERT_TRUE(locks.WaitForLock(lock_));
  ASSERT_TRUE(locks.WaitForLock(lock_));
  EXPECT_TRUE(locks.ReleaseLock(lock_));
  bool freeElsewhere = true;
  std::thread([&] { freeElsewhere = WaitForSingleObject(Handle(), 0) != WAIT_TIMEOUT; }).join();
  EXPECT_FALSE(freeElsewhere);
  EXPECT_TRUE(locks.ReleaseLock(lock_));
  EXPECT_FALSE(locks.ReleaseLock(lock_));
}

TEST_F(Mutex, LockOfAThreadThatEndedIsTakenOverSilently) {
  std::thread([&] { ASSERT_TRUE(os::Locks().WaitForLock(lock_)); }).join();
  EXPECT_TRUE(os::Locks().WaitForLock(lock_));
  EXPECT_TRUE(os::Locks().ReleaseLock(lock_));
}

}  // namespace
