#pragma once
// Who holds a named lock, for an administrator looking for the process that keeps the others
// waiting: what the kernel shows of every process, read from /proc.

#include <string>
#include <vector>

namespace os::posix {

// One line for each process that holds or waits for an flock on one of the places of the lock
// file `fileName` in `directory`, and for each that holds the lock's guard: the place or the
// guard, what the process does there, its number, account and command. Root sees every
// holder; another account sees the flocks of all, but only its own processes' guards.
std::vector<std::string> DescribeLockHolders(const std::string& directory,
                                             const std::string& fileName);

}  // namespace os::posix
