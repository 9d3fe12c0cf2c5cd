#pragma once
// The handle of a named lock (NamedLock.h), which objects that hold a lock keep without
// needing the locks' interface.

namespace os {

struct NamedLock;  // the backend's lock object
using LockHandle = NamedLock*;

}  // namespace os
