#pragma once
// A named lock shared by every process of the machine: on Windows a named mutex, on Linux
// the backend's own equivalent.

namespace os {

struct NamedLock;  // the backend's lock object
using LockHandle = NamedLock*;

}  // namespace os
