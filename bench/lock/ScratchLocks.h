#pragma once
// Lock files in a scratch directory of the benchmark's own, put in front of the system's locks,
// so that measuring leaves nothing in the machine's lock directory.

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "NamedLock.h"
#include "posix/FileLocks.h"

class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lock-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string File(const std::string& name) const { return (path_ / name).string(); }
  std::string Path() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

class ScratchLocks {
 public:
  os::NamedLocks& Locks() { return locks_; }
  std::string File(const std::string& name) const { return dir_.File(name); }

 private:
  ScratchDir dir_;
  os::posix::FileLocks locks_{dir_.Path()};
  os::ScopedLocks installed_{locks_};
};
