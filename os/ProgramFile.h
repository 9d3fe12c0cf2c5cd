#pragma once
// Where the running program was loaded from.

#include <string>

namespace os {

// The full path of the running program's file; empty when the system cannot tell.
std::string ProgramFileName();

}  // namespace os
