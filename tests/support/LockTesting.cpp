/*
 * Forks children, carries single bytes between them over pipes, and makes lock handles or lock
 * failures on demand. A test usually opens its channels before it forks, so that parent and child
 * hold copies of the same pipe, and then uses the bytes to put lock calls in order. Waits on a
 * pipe all go through Readable, which bounds them in time.
 */
#include "LockTesting.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "os/SystemErrors.h"

namespace {

constexpr unsigned kChildAlarmSeconds = 120;
constexpr int kReceiveLimitMs = 60000;

// Waits until the pipe has something to read (a byte or its end); false after `ms`.
bool Readable(int fd, int ms) {
  // Poll also reports a pipe whose writers have all closed, which is why the end counts as
  // readable. A wait broken by a signal starts again with the full `ms`.
  pollfd watched{fd, POLLIN, 0};
  int ready;
  while ((ready = poll(&watched, 1, ms)) < 0 && errno == EINTR) {
  }
  return ready > 0;
}

}  // namespace

ChildProcess::ChildProcess(const std::function<int()>& body) : pid_(fork()) {
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // The default action of the alarm signal ends the child, and Wait then reports 128 + 14 = 142
    // on Linux.
    alarm(kChildAlarmSeconds);
    // This is the status the parent sees when `body` throws.
    int status = 99;
    try {
      status = body();
    } catch (...) {
    }
    // Leaves without running exit handlers or flushing stdio buffers copied from the parent, and
    // keeps the child from returning into the test.
    _exit(status);
  }
}

ChildProcess::~ChildProcess() {
  if (reaped_) return;
  // Kill has to come before Wait: once the child is reaped, its pid may belong to another process.
  Kill();
  Wait();
}

void ChildProcess::Kill() {
  kill(pid_, SIGKILL);
}

int ChildProcess::Wait() {
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  reaped_ = true;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

Channel::Channel() {
  // Close-on-exec keeps a program started by a child from holding the write end open, which would
  // hide the end from the reader.
  if (pipe2(fds_, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
}

Channel::~Channel() {
  close(fds_[0]);
  CloseWriteEnd();
}

void Channel::Send() {
  const char byte = 1;
  while (write(fds_[1], &byte, 1) < 0 && errno == EINTR) {
  }
}

bool Channel::Receive() {
  char byte;
  return Readable(fds_[0], kReceiveLimitMs) && read(fds_[0], &byte, 1) == 1;
}

bool Channel::StaysQuietFor(std::chrono::milliseconds pause) {
  // Only polls, so a byte that does arrive stays in the pipe for a later Receive.
  return !Readable(fds_[0], static_cast<int>(pause.count()));
}

void Channel::CloseWriteEnd() {
  if (fds_[1] >= 0) close(fds_[1]);
  // The -1 keeps the destructor from closing the descriptor a second time, when its number may
  // already be in use again.
  fds_[1] = -1;
}

TestLock::TestLock(os::NamedLocks& locks, const std::string& name) : locks_(locks) {
  auto security = locks.InitializeLockSecurity();
  if (!security || !locks.AllowWaitAndReleaseOnly(*security)) {
    throw std::runtime_error("no lock security");
  }
  handle_ = locks.CreateNamedLock(name, *security);
  if (!handle_) {
    throw std::runtime_error("no lock " + name + ": " + os::SystemErrorText(os::GetLastError()));
  }
}

TestLock::~TestLock() {
  locks_.CloseLock(handle_);
}

void FaultyLocks::Fail(Step step, std::uint32_t code, int times) {
  failuresLeft_[static_cast<int>(step)] = times;
  codes_[static_cast<int>(step)] = code;
}

bool FaultyLocks::Fails(Step step) {
  int& left = failuresLeft_[static_cast<int>(step)];
  if (left == 0) return false;
  if (left > 0) --left;
  os::SetLastError(codes_[static_cast<int>(step)]);
  return true;
}

std::unique_ptr<os::LockSecurity> FaultyLocks::InitializeLockSecurity() {
  if (Fails(Step::InitializeSecurity)) return nullptr;
  return inner_.InitializeLockSecurity();
}

bool FaultyLocks::AllowWaitAndReleaseOnly(os::LockSecurity& security) {
  if (Fails(Step::AllowWaitAndRelease)) return false;
  return inner_.AllowWaitAndReleaseOnly(security);
}

os::LockHandle FaultyLocks::CreateNamedLock(const std::string& name,
                                            const os::LockSecurity& security) {
  // Noted before the failure check, so NamesAsked also holds names whose creation was made to
  // fail.
  namesAsked_.push_back(name);
  if (Fails(Step::Create)) return nullptr;
  return inner_.CreateNamedLock(name, security);
}
