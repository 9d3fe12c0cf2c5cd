#pragma once
// The keys of one value, read or written together. Its reads see one version of the file, so
// the chunks of a value never come from two writes. Its writes reach the file together when
// the group commits, and not at all when the group is left without a commit (an error on the
// way), so a value is written whole or not at all. Groups inside a group join it. Where the
// storage reads and writes each key at once, as the system's own profile functions do, a
// group changes nothing.

#include <memory>
#include <string>

#include "safeini/Export.h"

class SAFEINI_EXPORT KeyGroup {
 public:
  explicit KeyGroup(const std::string& filePath);
  ~KeyGroup();
  KeyGroup(const KeyGroup&) = delete;
  KeyGroup& operator=(const KeyGroup&) = delete;

  // Puts the changes into the file; a refusal is retried and reported as a refused key
  // write is.
  void Commit();
  // Puts the changes into the file once, and, like a key delete, does not examine the outcome.
  void CommitUnexamined();

 private:
  // The group's state, outside the class's layout so that a later release may add to it.
  struct Impl;
  const std::unique_ptr<Impl> impl_;
};
