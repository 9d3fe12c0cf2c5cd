/*
 * Makes a name absolute by its text alone, so the file need not exist, links stay unresolved and
 * ".." stays as written.
 */
#include "os/FullPath.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace os {

namespace {

std::string CurrentDirectory() {
  // With a null buffer, getcwd allocates the result, which free must release.
  const std::unique_ptr<char, decltype(&std::free)> directory(::getcwd(nullptr, 0), &std::free);
  return directory ? directory.get() : "";
}

}  // namespace

std::string FullPathName(const std::string& name) {
  if (name.empty()) return name;
  std::string whole = name;
  if (name.front() != '/') {
    const std::string directory = CurrentDirectory();
    if (directory.empty()) return name;
    whole = directory + "/" + name;
  }
  std::string path;
  for (std::size_t start = 0; start <= whole.size();) {
    // Without the clamp, npos + 1 would wrap to 0 and the loop would never end.
    const std::size_t end = std::min(whole.find('/', start), whole.size());
    const std::string_view part = std::string_view(whole).substr(start, end - start);
    // "/a//./b/" becomes "/a/b".
    if (!part.empty() && part != ".") path.append("/").append(part);
    start = end + 1;
  }
  return path.empty() ? "/" : path;
}

}  // namespace os
