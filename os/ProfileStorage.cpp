/*
 * Routes profile access to a scoped replacement storage or else the system's, and folds names for
 * comparison.
 */
#include "ProfileStorage.h"

namespace os {

namespace {
ProfileStorage* replacement = nullptr;
}

std::string FoldedProfileName(std::string_view name) {
  std::string folded(ProfileName(name));
  for (char& c : folded) c = FoldedProfileByte(c);
  return folded;
}

ProfileStorage& Profile() { return replacement ? *replacement : SystemProfile(); }

ScopedProfile::ScopedProfile(ProfileStorage& storage) : previous_(replacement) {
  replacement = &storage;
}

// Nested scopes must end in reverse order, or an ended scope's storage comes back.
ScopedProfile::~ScopedProfile() { replacement = previous_; }

}  // namespace os
