#pragma once
// Replacing a file's whole content so that every reader, and the file after a crash or a
// kill at any instant, has either the old content or the new one: the new content is
// written beside the file and renamed over it.

#include <sys/stat.h>

#include <string>
#include <string_view>

namespace os::ini {

// The name the new content is prepared under, beside `target`. While the directory lock is
// held the name is fixed, so a writer killed between naming and renaming leaves at most one
// file behind, which the next writer replaces; without the lock each process has its own.
std::string TemporaryPathFor(const std::string& target, bool directoryLocked);

// Puts `content` in place of the file `target` (a path that is no symbolic link, in an
// existing directory), prepared under `temporaryPath`. `existing` describes the file being
// replaced, whose permission bits and (where allowed) owner the new file takes over; null for
// a new file, which gets 0666 less the umask. Returns 0 with `written` describing the new
// file, or an errno value, the old file then being untouched.
int ReplaceFile(const std::string& target, std::string_view content, const struct stat* existing,
                const std::string& temporaryPath, struct stat& written);

// Makes the file's content and its name durable: fsync of the file, when there is one, and of
// its directory. Returns 0 or an errno value (ENOENT for a missing directory).
int SyncFile(const std::string& path);

}  // namespace os::ini
