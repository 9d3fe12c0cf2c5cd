#include "KeyGroup.h"

#include "SafeIniFiles.h"
#include "UnitSettings.h"
#include "WriteRetry.h"
#include "classlib/Deadline.h"
#include "classlib/IniFiles.h"
#include "classlib/ProfileReads.h"
#include "os/ProfileStorage.h"

KeyGroup::KeyGroup(const std::string& filePath) : filePath_(filePath) {
  os::Profile().BeginKeyGroup(filePath_.c_str());
}

KeyGroup::~KeyGroup() {
  os::Profile().EndKeyGroup(filePath_.c_str());
}

void KeyGroup::Commit() {
  const TDateTime deadline = DeadlineAfter(WriteRetryWindowMs, Now());
  RetryUntil(deadline, [&] {
    if (!os::Profile().CommitKeyGroup(filePath_.c_str())) RaiseUnableToWrite(filePath_);
  });
}

void KeyGroup::CommitUnexamined() {
  os::Profile().CommitKeyGroup(filePath_.c_str());
}
