#pragma once
// The copy of a file's old content that a write in place keeps beside it until the file holds
// all of the new: a write that fails puts it back, and so does whoever comes next after a
// writer was killed or the power failed. Only a copy that nobody outside the file's writers
// could have changed is ever put back.

#include <sys/stat.h>

#include <string>

#include "FilePaths.h"
#include "UniqueFd.h"

namespace os::ini {

// Keeps `old`, the content of the file `file` describes, at the first free place beside it,
// readable by those who may read the file and no others, and durable before the file is
// touched. Returns 0 with `undoName` and `undo` set, or an errno value.
int KeepOldContent(const FilePlace& place, const std::string& old, const struct stat& file,
                   std::string& undoName, UniqueFd& undo);

// Lets go of the copy `undoName`, open at `undo`, once the file's new content is durable: a
// copy that came back after a power cut would undo the write, so one whose removal is not
// durable is emptied, and an empty copy is never put back. Returns 0 or an errno value.
int Discard(const FilePlace& place, const std::string& undoName, int undo);

// Finishes what writers of the file at `place` that were killed left: puts back the old
// content of a write in place that was cut off, removes a draft never renamed into place and
// copies emptied on their way out. The caller holds the directory lock. Returns 0 or an errno
// value.
int FinishInterruptedWrite(const FilePlace& place);

// For readers, who take no directory lock otherwise: finishes a cut-off write of the file at
// `place` before it is read, when there is one and the directory lock can be had. A reader
// that may not write the file leaves that to the next one who may. Returns whether there was
// one, so that the reader looks at the file afresh.
bool FinishInterruptedWriteBeforeReading(const FilePlace& place);

}  // namespace os::ini
