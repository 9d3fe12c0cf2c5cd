#include "ProfileStorage.h"

namespace os {

namespace {
ProfileStorage* replacement = nullptr;
}

ProfileStorage& Profile() { return replacement ? *replacement : SystemProfile(); }

ScopedProfile::ScopedProfile(ProfileStorage& storage) : previous_(replacement) {
  replacement = &storage;
}

ScopedProfile::~ScopedProfile() { replacement = previous_; }

}  // namespace os
