/*
 * Asks Windows for the full path of a name, growing the buffer until it fits; an empty name or a
 * failed call gives the name back.
 */
#include "os/FullPath.h"

#include <windows.h>

namespace os {

std::string FullPathName(const std::string& name) {
  if (name.empty()) return name;
  std::string path(MAX_PATH, '\0');
  for (;;) {
    const DWORD length =
        ::GetFullPathNameA(name.c_str(), static_cast<DWORD>(path.size()), path.data(), nullptr);
    if (length == 0) return name;
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(length);  // the size needed, with the terminating zero
  }
}

}  // namespace os
