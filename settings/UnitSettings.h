#pragma once
// The unit-wide settings of the settings files, read each time they are used. They stay inside
// the library: only a program that carries the unit in itself (the safeini tool, the tests)
// may change them, and no program that loads the shared library can.

#include <cstdint>

// How long a failing write is retried.
inline std::int64_t WriteRetryWindowMs = 1000;
// New objects store values in one key.
inline bool DefaultPlainMode = false;
// Companions must match the first chunk's hash.
inline bool VerifyHash = true;
// No lock object: fail, or work unserialised.
inline bool RaiseOnLockFailure = false;
