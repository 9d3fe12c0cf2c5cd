#include "os/ProgramFile.h"

#include <unistd.h>

namespace os {

std::string ProgramFileName() {
  // readlink does not say whether it cut the path: grow the buffer until the path fits.
  for (std::string path(256, '\0');; path.resize(path.size() * 2)) {
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    if (length < 0) return {};
    if (static_cast<std::size_t>(length) < path.size()) {
      path.resize(static_cast<std::size_t>(length));
      return path;
    }
  }
}

}  // namespace os
