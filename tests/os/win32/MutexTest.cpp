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

// Its creator may read the protection (Windows grants an owner that much); it is one entry:
// Everyone, allowed to wait and to release.
TEST_F(Mutex, AccessListHasOneEntryForEveryone) {
  HANDLE reader = Open(READ_CONTROL);
  if (!reader) GTEST_SKIP() << "the protection cannot be read here: " << GetLastError();
  PACL acl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_EQ(GetSecurityInfo(reader, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                            &acl, nullptr, &descriptor),
            static_cast<DWORD>(ERROR_SUCCESS));
  ASSERT_NE(acl, nullptr);
  ASSERT_EQ(acl->AceCount, 1);
  void* entry = nullptr;
  ASSERT_TRUE(GetAce(acl, 0, &entry));
  auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
  EXPECT_EQ(allowed->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
  EXPECT_EQ(allowed->Mask, kWaitAndRelease);
  EXPECT_TRUE(IsWellKnownSid(&allowed->SidStart, WinWorldSid));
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
