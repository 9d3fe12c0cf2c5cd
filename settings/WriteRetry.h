#pragma once
// Bounded retry of a write that the system refuses, shared by key writes and flushes, and the
// system's reason put in front of a refusal's message.

#include <cstdint>

#include "classlib/DateTime.h"
#include "classlib/ErrorChain.h"
#include "classlib/Exceptions.h"
#include "os/Clock.h"
#include "os/SystemErrors.h"

inline constexpr std::uint32_t kWriteRetryPauseMs = 20;

// Raises `error` again, with the system's text for its code in front when it carries one.
[[noreturn]] inline void RaiseWithReason(const Exception& error) {
  if (error.Code() == 0) std::rethrow_exception(error.WithMessage(error.Message()));
  ChainError(error, os::SystemErrorText(error.Code()));
}

// Runs `attempt` once; a refusal leaves with the system's reason in front.
template <class Attempt>
void WithSystemReason(Attempt attempt) {
  try {
    attempt();
  } catch (const Exception& error) {
    RaiseWithReason(error);
  }
}

// Calls `attempt` until it succeeds. A refusal (an error of the root class) is tried again
// after a pause, unless the deadline has passed or the system's error code that came with it
// says another try cannot help; then the refusal leaves with the system's text for that code
// in front.
template <class Attempt>
void RetryUntil(TDateTime deadline, Attempt attempt) {
  for (;;) {
    try {
      attempt();
      return;
    } catch (const Exception& error) {
      if (Now() >= deadline || os::IsPermanentWriteError(error.Code())) RaiseWithReason(error);
    }
    os::Sleep(kWriteRetryPauseMs);
  }
}
