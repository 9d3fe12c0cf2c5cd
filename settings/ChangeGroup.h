#pragma once
// Makes the key writes of one value a single change of the file: they reach it together when
// the group commits, and not at all when the group is left without a commit (an error on the
// way), so a value is written whole or not at all. Groups inside a group join it. Where the
// storage writes each key at once, as the system's own profile functions do, a group changes
// nothing.

#include <string>

class ChangeGroup {
 public:
  explicit ChangeGroup(const std::string& filePath);
  ~ChangeGroup();
  ChangeGroup(const ChangeGroup&) = delete;
  ChangeGroup& operator=(const ChangeGroup&) = delete;

  // Puts the changes into the file; a refusal is retried and reported as a refused key
  // write is.
  void Commit();
  // Puts the changes into the file once, and, like a key delete, does not examine the outcome.
  void CommitUnexamined();

 private:
  const std::string& filePath_;
};
