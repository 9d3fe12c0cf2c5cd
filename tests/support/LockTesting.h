#pragma once
// What the lock tests share: child processes that run a piece of the test, pipes to tell them
// apart in time, locks kept in a directory of the test's own, and a wrapper that makes chosen
// lock calls fail.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "PrivateLocks.h"
#include "TempDir.h"
#include "os/NamedLock.h"
#include "os/posix/locks/FileLocks.h"

// A forked child that runs `body` and exits with its result. A child that hangs is ended by an
// alarm, so a lock that never comes free fails the test instead of stopping the run.
class ChildProcess {
 public:
  explicit ChildProcess(const std::function<int()>& body);
  ~ChildProcess();  // kills and reaps a child that still runs
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t Pid() const { return pid_; }
  void Kill();
  // The child's exit status, or 128 + the signal that ended it.
  int Wait();

 private:
  pid_t pid_;
  bool reaped_ = false;
};

// One-way news between processes, a byte at a time.
class Channel {
 public:
  Channel();
  ~Channel();
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  void Send();
  // Waits for the next byte; false when the writers have gone or nothing came for a minute.
  bool Receive();
  // Whether nothing arrives for `pause`: a process that waits for a lock must stay silent.
  bool StaysQuietFor(std::chrono::milliseconds pause = std::chrono::milliseconds(150));
  // Lets the reader see the end once the other writers have gone (or exec'd).
  void CloseWriteEnd();

 private:
  int fds_[2];
};

// A handle to a named lock, made with the security the settings files use, closed at the end.
class TestLock {
 public:
  TestLock(os::NamedLocks& locks, const std::string& name);
  ~TestLock();
  TestLock(const TestLock&) = delete;
  TestLock& operator=(const TestLock&) = delete;

  bool Wait() { return locks_.WaitForLock(handle_); }
  bool Release() { return locks_.ReleaseLock(handle_); }
  os::LockHandle Handle() const { return handle_; }

 private:
  os::NamedLocks& locks_;
  os::LockHandle handle_;
};

// Passes every call on to the locks it wraps, except those a test has told to fail, and
// remembers the names asked for. Installed in front of the others while it lives.
class FaultyLocks : public os::NamedLocks {
 public:
  enum class Step { InitializeSecurity, AllowWaitAndRelease, Create };

  explicit FaultyLocks(os::NamedLocks& inner) : inner_(inner) {}

  // The next `times` calls of `step` fail with `code` (times < 0: every one).
  void Fail(Step step, std::uint32_t code, int times = -1);
  const std::vector<std::string>& NamesAsked() const { return namesAsked_; }

  std::unique_ptr<os::LockSecurity> InitializeLockSecurity() override;
  bool AllowWaitAndReleaseOnly(os::LockSecurity& security) override;
  os::LockHandle CreateNamedLock(const std::string& name,
                                 const os::LockSecurity& security) override;
  bool WaitForLock(os::LockHandle lock) override { return inner_.WaitForLock(lock); }
  Wait WaitForLockWithin(os::LockHandle lock, std::uint32_t timeoutMs) override {
    return inner_.WaitForLockWithin(lock, timeoutMs);
  }
  bool ReleaseLock(os::LockHandle lock) override { return inner_.ReleaseLock(lock); }
  bool CloseLock(os::LockHandle lock) override { return inner_.CloseLock(lock); }

 private:
  // Counts down the step's failures; true when this call must fail.
  bool Fails(Step step);

  os::NamedLocks& inner_;
  int failuresLeft_[3] = {};
  std::uint32_t codes_[3] = {};
  std::vector<std::string> namesAsked_;
  os::ScopedLocks installed_{*this};
};
