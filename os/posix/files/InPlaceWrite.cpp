#include "InPlaceWrite.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "FileIo.h"
#include "UndoCopies.h"
#include "UniqueFd.h"
#include "os/posix/SystemCalls.h"

namespace os::ini {

namespace {

std::size_t CommonBeginning(std::string_view a, std::string_view b) {
  return static_cast<std::size_t>(
      std::mismatch(a.begin(), a.begin() + std::min(a.size(), b.size()), b.begin()).first -
      a.begin());
}

}  // namespace

WriteOutcome WriteInPlace(const FilePlace& place, std::string_view content,
                          const struct stat& existing) {
  WriteOutcome outcome;
  outcome.inPlace = true;
  UniqueFd file(RetryOnEintr([&] {
    return posix::Sys().openat(place.directory.get(), place.name.c_str(),
                               O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0);
  }));
  struct stat status {};
  if (!file.valid() || posix::Sys().fstat(file.get(), &status) != 0) {
    outcome.error = errno;
    return outcome;
  }
  // Changed by someone outside the engine since it was read: the write is tried again.
  if (!SameFile(status, existing) || !S_ISREG(status.st_mode)) {
    outcome.error = EAGAIN;
    return outcome;
  }
  std::string old;
  if ((outcome.error = ReadAll(file.get(), old))) return outcome;
  std::string undoName;
  UniqueFd undo;
  const int kept = KeepOldContent(place, old, status, undoName, undo);
  if (kept != 0 && kept != EACCES && kept != EPERM) {
    outcome.error = kept;
    return outcome;
  }
  const std::size_t unchanged = CommonBeginning(old, content);
  if ((outcome.error = Overwrite(file.get(), content, unchanged))) {
    // Written again, the old bytes are dirty again and the next sync covers them, whatever
    // the failed one dropped. Should that fail too, the copy stays for the next comer.
    if (Overwrite(file.get(), old, unchanged) == 0 && kept == 0) {
      Discard(place, undoName, undo.get());
    }
    return outcome;
  }
  outcome.visible = true;
  if (kept == 0) outcome.error = Discard(place, undoName, undo.get());
  if (posix::Sys().fstat(file.get(), &outcome.written) != 0) outcome.written = {};
  return outcome;
}

}  // namespace os::ini
