#pragma once
// Each way a settings file is written, from a directory as it stands before to the operation
// that changes it: the paths whose every system call the failure sweep makes fail, and whose
// every crash state the crash test reads.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "CrashStates.h"
#include "TempDir.h"
#include "settings/SafeIniFiles.h"

struct WritePath {
  const char* name;
  // The directory's files before the write, "cnf.ini" the settings file among them; files of
  // the same content name one file by two names where `linked` says so.
  std::map<std::string, std::string> files;
  std::vector<std::pair<std::string, std::string>> linked;  // {existing name, second name}
  // The settings file as its next reader finds it before the write (a write cut off earlier
  // put back); none when there is no file.
  std::string before;
  std::function<void(TSafeIniFile&)> operation;
};

// Every write path, by name.
const std::vector<WritePath>& AllWritePaths();

// The directory `dir` made to hold what `path` starts from, and nothing else.
void Prepare(const WritePath& path, const TempDir& dir);

// The settings file in `dir` as the next user of it finds it: a reader first finishes a write
// that was cut off. "<none>" when there is no file.
std::string AsTheNextReaderFindsIt(const TempDir& dir);

// The names in `dir`.
std::vector<std::string> Names(const TempDir& dir);

// Expects every state a power cut after all of `events` could leave to read as `expected` to
// its next reader.
void ExpectEveryCrashStateReads(const CrashStates& crash, const std::vector<DiskEvent>& events,
                                const std::string& expected);

// Runs the write path's operation on the settings file in `dir`. Returns "" when it reported
// success, otherwise its message.
std::string RunWritePath(const WritePath& path, const TempDir& dir);
