#pragma once
// The files that help to write a file, beside it in its directory: drafts of new content and
// copies of old content, named from the file's name with a dot in front, so that they stay
// out of plain listings.

#include <functional>
#include <string>

#include "FilePaths.h"

namespace os::ini {

// ".name.": the beginning of the names of the files that help to write the file `name`.
std::string HelperPrefix(const std::string& name);

// Runs `create` with a name for a draft beside the file at `place` until one is free. The
// first name tried is the file's one draft name, which the next writer clears should a writer
// be killed while a draft stands there; something planted there, which this account may not
// clear, is passed over for names nobody can foresee. `create` returns 0 or an errno value;
// so does this, with `name` set to the name that `create` last tried.
int CreateDraft(const FilePlace& place, std::string& name,
                const std::function<int(const std::string&)>& create);

// Removes the draft a writer killed before renaming it left at the file's draft name. The
// caller holds the directory lock, so no writer is between those steps now.
void RemoveLeftoverDraft(const FilePlace& place);

}  // namespace os::ini
