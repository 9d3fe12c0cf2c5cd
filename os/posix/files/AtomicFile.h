#pragma once
// Replacing a file's whole content so that every reader, and the file after a kill or a power
// cut at any instant, has either the old content or the new one (but for a write in place that
// may keep no copy of the old, InPlaceWrite.h), and so that a write reported done is on the
// disk. Usually the new content is written beside the file, made durable, and
// renamed over it. A writer that could not give the new file the old one's owner, group and
// extended attributes, or may not make a file in the directory, or a file with more than one
// name, is written in place instead (InPlaceWrite.h). Every step acts relative to the
// directory that the walk of the file's path opened.

#include <sys/stat.h>

#include <string_view>

#include "FilePaths.h"

namespace os::ini {

// The largest settings file the engine reads or writes. It holds a machine's settings, long
// values of logs and notes among them, and is read whole by every user of it: a file beyond
// this is refused rather than read into memory.
constexpr off_t kLargestFile = off_t{256} << 20;

// What a write of a file's whole content came to.
struct WriteOutcome {
  // 0 when the new content is durable at the file's name; otherwise the errno value of the
  // step that failed.
  int error = 0;
  // Whether the file's name shows the new content: on success, and after a failure to make it
  // durable (a failed sync), when only writing it again can tell it is on the disk.
  bool visible = false;
  // Whether the file itself was written, keeping its inode.
  bool inPlace = false;
  struct stat written {};  // the file as it now stands, when visible; zero when unknown
};

// Puts `content` in place of the file at `place`. `existing` describes the file being
// replaced, whose owner, group, permission bits, extended attributes (access lists among them)
// and other names the file keeps; null for a new file, which gets 0666 less the umask. The
// caller holds the directory lock and has finished any write cut off before.
WriteOutcome ReplaceFile(const FilePlace& place, std::string_view content,
                         const struct stat* existing);

}  // namespace os::ini
