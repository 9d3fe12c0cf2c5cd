#include "os/ProgramFile.h"

#include <windows.h>

namespace os {

std::string ProgramFileName() {
  // The call cuts a path that does not fit and says so only by filling the whole buffer:
  // grow the buffer until the path fits with room to spare.
  for (std::string path(MAX_PATH, '\0');; path.resize(path.size() * 2)) {
    const DWORD length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
  }
}

}  // namespace os
