/*
 * Brackets the key writes to one file: construction opens the change in the storage, destruction
 * closes it, and a commit must come in between for the writes to reach the file.
 */
#include "ChangeGroup.h"

#include "IniFiles.h"
#include "ProfileStorage.h"
#include "SafeIniFiles.h"
#include "WriteRetry.h"

ChangeGroup::ChangeGroup(const std::string& filePath) : filePath_(filePath) {
  os::Profile().BeginChanges(filePath_.c_str());
}

ChangeGroup::~ChangeGroup() { os::Profile().EndChanges(filePath_.c_str()); }

void ChangeGroup::Commit() {
  const TDateTime deadline = DeadlineAfter(WriteRetryWindowMs, Now());
  RetryUntil(deadline, [&] {
    if (!os::Profile().CommitChanges(filePath_.c_str())) RaiseUnableToWrite(filePath_);
  });
}

void ChangeGroup::CommitUnexamined() { os::Profile().CommitChanges(filePath_.c_str()); }
