/*
 * Ties a key group in the storage to an object's lifetime: construction begins it, destruction
 * ends it, and either commit puts its writes into the file in between.
 */
#include "KeyGroup.h"

#include "SafeIniFiles.h"
#include "UnitSettings.h"
#include "WriteRetry.h"
#include "classlib/Deadline.h"
#include "classlib/IniFiles.h"
#include "classlib/ProfileReads.h"
#include "os/ProfileStorage.h"

struct KeyGroup::Impl {
  // A copy: a group may outlive the string it was given, a temporary one say.
  const std::string filePath;
};

KeyGroup::KeyGroup(const std::string& filePath) : impl_(new Impl{filePath}) {
  os::Profile().BeginKeyGroup(impl_->filePath.c_str());
}

KeyGroup::~KeyGroup() {
  os::Profile().EndKeyGroup(impl_->filePath.c_str());
}

void KeyGroup::Commit() {
  const TDateTime deadline = DeadlineAfter(WriteRetryWindowMs, Now());
  // The refusal is raised inside the retried body, so RetryUntil sees it; the deadline is set once
  // and shared by the attempts.
  RetryUntil(deadline, [&] {
    if (!os::Profile().CommitKeyGroup(impl_->filePath.c_str())) {
      RaiseUnableToWrite(impl_->filePath);
    }
  });
}

void KeyGroup::CommitUnexamined() {
  os::Profile().CommitKeyGroup(impl_->filePath.c_str());
}
