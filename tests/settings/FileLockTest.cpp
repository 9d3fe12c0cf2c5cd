// The settings file's lock: how it is made, what happens when it cannot be, and how the settings
// file enters and leaves it.
#include <dirent.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "FaultyProfile.h"
#include "LockTesting.h"
#include "os/SystemErrors.h"
#include "settings/FileLock.h"
#include "settings/SafeIniFiles.h"
#include "settings/UnitSettings.h"

namespace {

// Keeps the unit-wide setting as the test found it.
class RaiseOnLockFailureGuard {
 public:
  explicit RaiseOnLockFailureGuard(bool value) { RaiseOnLockFailure = value; }
  ~RaiseOnLockFailureGuard() { RaiseOnLockFailure = saved_; }

 private:
  bool saved_ = RaiseOnLockFailure;
};

std::string ErrorText(int code) {
  return os::SystemErrorText(static_cast<std::uint32_t>(code));
}

int OpenDescriptors() {
  int count = 0;
  DIR* fds = opendir("/proc/self/fd");
  while (readdir(fds)) ++count;
  closedir(fds);
  return count;
}

class FileLockTest : public ::testing::Test {
 protected:
  PrivateLocks private_;
  TempDir files_;
  const std::string ini_ = files_.File("settings.ini");
};

TEST_F(FileLockTest, MachineWideNameIsTriedFirstAndTheBareNameOnlyWhenItIsRefused) {
  FaultyLocks faulty(private_.Locks());
  os::LockHandle lock = CreateFileLock("ini file lock mutexname");
  ASSERT_NE(lock, nullptr);
  faulty.CloseLock(lock);
  EXPECT_EQ(faulty.NamesAsked(), std::vector<std::string>{"Global\\ini file lock mutexname"});

  faulty.Fail(FaultyLocks::Step::Create, EACCES, 1);
  lock = CreateFileLock("ini file lock mutexname");
  ASSERT_NE(lock, nullptr);
  faulty.CloseLock(lock);
  EXPECT_EQ(faulty.NamesAsked(), (std::vector<std::string>{"Global\\ini file lock mutexname",
                                                           "Global\\ini file lock mutexname",
                                                           "ini file lock mutexname"}));
}

struct SecurityFailure {
  FaultyLocks::Step step;
  const char* message;
};

// A lock without its protection is never made, whether or not lock failures are raised.
TEST_F(FileLockTest, ProtectionThatCannotBeBuiltIsAlwaysAnError) {
  for (const SecurityFailure& failure : {SecurityFailure{FaultyLocks::Step::InitializeSecurity,
                                                         "Error InitializeSecurityDescriptor: "},
                                         SecurityFailure{FaultyLocks::Step::AllowWaitAndRelease,
                                                         "Error SetSecurityDescriptorDacl: "}}) {
    for (bool raise : {false, true}) {
      RaiseOnLockFailureGuard setting(raise);
      FaultyLocks faulty(private_.Locks());
      faulty.Fail(failure.step, ENOMEM);
      try {
        TSafeIniFile file(ini_);
        ADD_FAILURE() << failure.message << raise;
      } catch (const EIniFileException&) {
        ADD_FAILURE() << "raised as a settings-file error";
      } catch (const Exception& error) {
        EXPECT_EQ(error.Message(), failure.message + ErrorText(ENOMEM));
      }
      EXPECT_TRUE(faulty.NamesAsked().empty());
    }
  }
}

TEST_F(FileLockTest, NoLockAnywhereRaisesOnlyWhenAskedTo) {
  os::posix::FileLocks nowhere(files_.File("missing"));
  os::ScopedLocks installed(nowhere);
  {
    RaiseOnLockFailureGuard setting(true);
    try {
      TSafeIniFile file(ini_);
      ADD_FAILURE() << "constructed without a lock";
    } catch (const Exception& error) {
      EXPECT_EQ(error.Message(), "Error CreateMutex: " + ErrorText(ENOENT));
    }
  }
  RaiseOnLockFailureGuard setting(false);
  EXPECT_EQ(CreateFileLock("x"), nullptr);
}

// Without a lock object a settings file works as usual, unserialised, and says nothing.
TEST_F(FileLockTest, NoLockObjectMeansUnserialisedAndSilent) {
  os::posix::FileLocks nowhere(files_.File("missing"));
  os::ScopedLocks installed(nowhere);
  RaiseOnLockFailureGuard setting(false);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  {
    TSafeIniFile holder(ini_);
    holder.EnterLock();
    Channel done;
    ChildProcess other([&] {
      TSafeIniFile file(ini_);
      file.WriteString("S", "K", "written while another 'holds' the lock");
      done.Send();
      return 0;
    });
    EXPECT_TRUE(done.Receive());
    EXPECT_EQ(other.Wait(), 0);
    EXPECT_EQ(holder.ReadString("S", "K", ""), "written while another 'holds' the lock");
    holder.LeaveLock();
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Where the object's operations go on without a lock, a caller who asks for it learns that none
// can be had, with the reason; and a leave that matches no entry gives up nothing.
TEST_F(FileLockTest, ACallerWhoNeedsTheLockLearnsThatNoneCanBeHad) {
  os::posix::FileLocks nowhere(files_.File("missing"));
  os::ScopedLocks installed(nowhere);
  TSafeIniFile file(ini_);
  try {
    file.TryEnterLock(0);
    ADD_FAILURE() << "no error";
  } catch (const Exception& error) {
    EXPECT_EQ(error.Message(), "TSafeIniFile.EnterLock -> Error CreateMutex: " + ErrorText(ENOENT));
  }
  EXPECT_FALSE(file.TryLeaveLock());
}

// A bounded entry gives up while another process holds the lock; an object gives up the entries
// it made when it goes.
TEST_F(FileLockTest, BoundedEntriesAndAnObjectThatGoesGivesUpItsEntries) {
  auto elsewhere = [&] {
    return ChildProcess([&] { return TSafeIniFile(ini_).TryEnterLock(50) ? 0 : 1; }).Wait();
  };
  {
    TSafeIniFile file(ini_);
    ASSERT_TRUE(file.TryEnterLock(0));
    ASSERT_TRUE(file.TryEnterLock(kWaitWithoutLimit)) << "its own thread enters again";
    EXPECT_EQ(elsewhere(), 1);
    EXPECT_TRUE(file.TryLeaveLock());
    EXPECT_EQ(elsewhere(), 1) << "one entry is left";
  }
  EXPECT_EQ(elsewhere(), 0);
}

// Two objects for one path reach one lock: the second entry by the same thread never waits, and
// another process goes on only once the outermost entry has been left.
TEST_F(FileLockTest, NestedOperationsNeverBlockTheirOwnThread) {
  TSafeIniFile outer(ini_);
  TSafeIniFile same(ini_);
  same.WriteString("S", "Long", std::string(3 * MaxChunkLength, 'x'));
  outer.EnterLock();
  Channel got;
  ChildProcess other([&] {
    TSafeIniFile file(ini_);
    const std::string value = file.ReadString("S", "Long", "");
    got.Send();
    return value == "short" ? 0 : 1;
  });
  same.WriteString("S", "Long", "short");  // removes companion keys: three entries deep
  EXPECT_EQ(same.ReadString("S", "Long", ""), "short");
  EXPECT_TRUE(got.StaysQuietFor());
  outer.LeaveLock();
  EXPECT_TRUE(got.Receive());
  EXPECT_EQ(other.Wait(), 0);
}

TEST_F(FileLockTest, SettingsFileHolderKilledBlocksOthersNoLongerThanItLives) {
  Channel held, got;
  ChildProcess holder([&] {
    TSafeIniFile file(ini_);
    file.EnterLock();
    held.Send();
    pause();
    return 0;
  });
  ASSERT_TRUE(held.Receive());
  ChildProcess waiter([&] {
    TSafeIniFile file(ini_);
    file.WriteInt("ABD", "Recompute", 0);
    got.Send();
    return 0;
  });
  EXPECT_TRUE(got.StaysQuietFor());
  holder.Kill();
  EXPECT_TRUE(got.Receive());
  EXPECT_EQ(waiter.Wait(), 0);
}

TEST_F(FileLockTest, FailedOperationsLeaveTheLockFree) {
  FaultyProfile profile;
  TSafeIniFile file(ini_);
  using Target = FaultyProfile::Target;
  profile.FailNext(Target::KeyWrites, ENOSPC, -1);
  EXPECT_THROW(file.WriteString("S", "K", std::string(70000, 'x')), EIniFileException);
  profile.FailNext(Target::SectionErases, EACCES, -1);
  EXPECT_THROW(file.EraseSection("S"), EIniFileException);
  // A read failing three entries deep, inside the removal of the old companion keys.
  profile.FailNext(Target::Reads, 0, -1);
  EXPECT_THROW(file.WriteString("S", "K", "v"), Exception);
  EXPECT_THROW(file.ReadInt("S", "K", 0), Exception);
  EXPECT_THROW(file.ReadString("", "K", ""), EIniFileException);

  // While the object lives on, another process gets the lock at once.
  Channel got;
  ChildProcess other([&] {
    TSafeIniFile mine(ini_);
    mine.EnterLock();
    got.Send();
    mine.LeaveLock();
    return 0;
  });
  EXPECT_TRUE(got.Receive());
  EXPECT_EQ(other.Wait(), 0);
}

TEST_F(FileLockTest, ALockFileRemovedWhileKeptOpenIsMadeAgain) {
  { TSafeIniFile first(ini_); }
  std::vector<std::filesystem::path> made;
  for (const auto& entry : std::filesystem::directory_iterator(private_.Directory())) {
    made.push_back(entry.path());
  }
  ASSERT_EQ(made.size(), 1u);
  std::filesystem::remove(made[0]);
  // Newcomers make a new file when they enter: an object that kept using the removed one
  // would not exclude them.
  {
    TSafeIniFile second(ini_);
    second.ReadInt("S", "K", 0);
  }
  EXPECT_TRUE(std::filesystem::exists(made[0]));
}

TEST_F(FileLockTest, DestroyedObjectsKeepNoDescriptors) {
  { TSafeIniFile warmUp(ini_); }
  const int before = OpenDescriptors();
  for (int i = 0; i < 100; ++i) {
    TSafeIniFile file(ini_);
    TSafeIniFile other(files_.File("other" + std::to_string(i) + ".ini"));
    file.ReadInt("ABD", "Recompute", 1);
  }
  // The few most recently used locks stay open for the next object; a hundred files used
  // once each must not leave a hundred descriptors behind.
  EXPECT_LE(OpenDescriptors(), before + 8);
}

}  // namespace
