#pragma once
// The states a power cut could leave a directory in, from the calls a writer made in it
// (recorded by SystemCallFaults), as the careful file systems allow them (ext4 without its
// rename heuristic, XFS): a file's data written since its last sync may be lost, whole or from
// any block boundary of a write on; the directory's changes since its last sync may be lost,
// the later ones before the earlier. Data and names that were synced stay.
//
// Not modelled: a sync that is honoured by the file system but not by the disk's cache (a
// disk that lies), writes that reach the disk out of order within one file beyond the torn
// last write, and metadata other than names and lengths (owners and permission bits come back
// as the model's writer set them).

#include <sys/stat.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "SystemCallFaults.h"

// A directory's names, the file each names, and each file's content.
struct DirectoryState {
  std::map<std::string, ino_t> names;
  std::map<ino_t, std::string> contents;

  // The content the name `name` shows; null when nothing stands there.
  const std::string* Content(const std::string& name) const;
};

class CrashStates {
 public:
  // Starts from the directory `directory` as it stands, all of it durable.
  explicit CrashStates(const std::string& directory);

  // Every state a power cut after the first `applied` of `events` could leave, each once.
  std::vector<DirectoryState> After(const std::vector<DiskEvent>& events,
                                    std::size_t applied) const;

  // Writes `state` into the empty directory `directory`, names of one file as hard links. A
  // copy of old content names the inode of its file: it is made to name the inode that the
  // file has here.
  void Materialise(const DirectoryState& state, const std::string& directory) const;

  // The block size a write may be torn at: small, so that the small files of the tests tear.
  static constexpr std::size_t kBlock = 16;

 private:
  ino_t directory_ = 0;
  DirectoryState start_;
};
