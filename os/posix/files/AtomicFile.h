#pragma once
// Replacing a file's whole content so that every reader, and the file after a crash or a
// kill at any instant, has either the old content or the new one. Usually the new content is
// written beside the file and renamed over it. A writer that could not give the new file the
// old one's owner and group, or a file with more than one name, is written in place instead,
// as the Windows profile functions do, with the new content kept beside it until the file
// holds all of it, so that whoever comes next can finish a write that was cut off.

#include <sys/stat.h>

#include <string>
#include <string_view>

namespace os::ini {

// Puts `content` in place of the file `target` (a path that is no symbolic link, in an
// existing directory). `existing` describes the file being replaced, whose owner, group,
// permission bits and other names the file keeps; null for a new file, which gets 0666 less
// the umask. The caller holds the directory lock and has finished any write cut off before.
// Returns 0 with `written` describing the file as it now stands, or an errno value, the old
// file then being untouched.
int ReplaceFile(const std::string& target, std::string_view content, const struct stat* existing,
                struct stat& written);

// Finishes what writers of `target` that were killed left: puts back the old content of a
// write in place that was cut off, and removes new content never renamed into place. The
// caller holds the directory lock. Returns 0 or an errno value.
int FinishInterruptedWrite(const std::string& target);

// For readers, who take no directory lock otherwise: finishes a cut-off write of the file
// `target` (a path that is no symbolic link) before it is read, when there is one and the
// directory lock can be had. A reader that may not write the file leaves that to the next one
// who may. Returns whether there was one, so that the reader looks at the file afresh.
bool FinishInterruptedWriteBeforeReading(const std::string& target);

// Makes the file's content and its name durable: fsync of the file, when there is one, and of
// its directory. Returns 0 or an errno value (ENOENT for a missing directory).
int SyncFile(const std::string& path);

}  // namespace os::ini
