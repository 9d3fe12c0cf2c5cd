#pragma once
// The name of a settings file's lock and the lock object itself, from which each settings-file
// object takes its handle.

#include <string>

#include "os/LockHandle.h"

// Every settings-file object derives its lock name from this prefix and its path.
inline constexpr const char* LockNamePrefix = "ini file lock mutex";
std::string BuildLockName(const std::string& prefix, const std::string& filePath);
// The handle of the machine-wide lock object of that name, or null when none could be had.
os::LockHandle CreateFileLock(const std::string& lockName);
