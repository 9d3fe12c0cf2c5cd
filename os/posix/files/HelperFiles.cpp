#include "HelperFiles.h"

#include <cerrno>

#include "RandomNames.h"
#include "os/posix/SystemCalls.h"

namespace os::ini {

namespace {

// Names made from a file's name keep at most this much of it, so they still fit a directory
// entry.
constexpr std::size_t kLongestNamePart = 200;

std::string DraftName(const FilePlace& place) {
  return HelperPrefix(place.name) + "new";
}

}  // namespace

std::string HelperPrefix(const std::string& name) {
  return "." + name.substr(0, kLongestNamePart) + ".";
}

int CreateDraft(const FilePlace& place, std::string& name,
                const std::function<int(const std::string&)>& create) {
  name = DraftName(place);
  for (;;) {
    const int error = create(name);
    if (error != EEXIST) return error;
    name = HelperPrefix(place.name) + posix::RandomHexDigits() + ".tmp";
  }
}

void RemoveLeftoverDraft(const FilePlace& place) {
  posix::Sys().unlinkat(place.directory.get(), DraftName(place).c_str(), 0);
}

}  // namespace os::ini
