#pragma once
// Replacing a file's whole content so that every reader, and the file after a crash or a
// kill at any instant, has either the old content or the new one. Usually the new content is
// written beside the file and renamed over it. A writer that could not give the new file the
// old one's owner, group and extended attributes, or a file with more than one name, is
// written in place instead, as the Windows profile functions do, with the old content kept
// beside it until the file holds all of the new, so that whoever comes next can finish a write
// that was cut off. Every step acts relative to the directory that the walk of the file's
// path opened.

#include <sys/stat.h>

#include <string>
#include <string_view>

#include "FilePaths.h"

namespace os::ini {

// The largest settings file the engine reads or writes. It holds a machine's settings, long
// values of logs and notes among them, and is read whole by every user of it: a file beyond
// this is refused rather than read into memory.
constexpr off_t kLargestFile = off_t{256} << 20;

// Puts `content` in place of the file at `place`. `existing` describes the file being
// replaced, whose owner, group, permission bits, extended attributes (access lists among them)
// and other names the file keeps; null for a new file, which gets 0666 less the umask. The
// caller holds the directory lock and has finished any write cut off before. Returns 0 with
// `written` describing the file as it now stands, or an errno value, the old file then being
// untouched.
int ReplaceFile(const FilePlace& place, std::string_view content, const struct stat* existing,
                struct stat& written);

// Finishes what writers of the file at `place` that were killed left: puts back the old
// content of a write in place that was cut off, and removes new content never renamed into
// place. The caller holds the directory lock. Returns 0 or an errno value.
int FinishInterruptedWrite(const FilePlace& place);

// For readers, who take no directory lock otherwise: finishes a cut-off write of the file at
// `place` before it is read, when there is one and the directory lock can be had. A reader
// that may not write the file leaves that to the next one who may. Returns whether there was
// one, so that the reader looks at the file afresh.
bool FinishInterruptedWriteBeforeReading(const FilePlace& place);

// Makes the file's content and its name durable: fsync of the file, when there is one, and of
// its directory. Returns 0 or an errno value.
int SyncFile(const FilePlace& place);

}  // namespace os::ini
