#pragma once
// Bounded retry of a write that the system refuses, shared by key writes and flushes.

#include <cstdint>

#include "classlib/DateTime.h"
#include "classlib/Exceptions.h"
#include "os/Clock.h"
#include "os/SystemErrors.h"

inline constexpr std::uint32_t kWriteRetryPauseMs = 20;

// Calls `attempt` until it succeeds. A refusal (an error of the root class) is tried again
// after a pause, unless the deadline has passed or the system's error code says another try
// cannot help; then the refusal leaves with the system's text for that code in front.
template <class Attempt>
void RetryUntil(TDateTime deadline, Attempt attempt) {
  for (;;) {
    try {
      attempt();
      return;
    } catch (const Exception& error) {
      const std::uint32_t code = os::GetLastError();
      if (Now() >= deadline || os::IsPermanentWriteError(code)) {
        ChainError(error, os::SystemErrorText(code));
      }
    }
    os::Sleep(kWriteRetryPauseMs);
  }
}
