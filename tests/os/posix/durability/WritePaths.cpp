/*
 * Builds the scenarios the durability tests run and carries out their steps. A test resets its
 * directory with Prepare, runs the operation with RunWritePath, then compares what
 * AsTheNextReaderFindsIt returns with the scenario's old content or with the result of an
 * undisturbed run. The directory carries the state between these steps, and even looking at the
 * file may change it, since a reader first repairs a cut-off write.
 */
#include "WritePaths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "classlib/Exceptions.h"
#include "os/ProfileStorage.h"
#include "settings/KeyGroup.h"

namespace {

const std::string kFile = "cnf.ini";

// [Log] stands between two other sections, so a change to it that damages its neighbours shows in
// the bytes.
const std::string kSettings =
    "[ABD]\r\nRecompute=1\r\n\r\n[Log]\r\nShort=kept\r\n[Other]\r\nkey=value\r\n";

// A value of three chunks, with the line break a chunk may not be cut in.
std::string LongValue(char fill) {
  // The break starts at offset MaxChunkLength, just where a full first chunk would end; the total,
  // 2 * MaxChunkLength + 5, is more than two chunks hold.
  return std::string(MaxChunkLength, fill) + "\r\n" + std::string(MaxChunkLength, fill) + "end";
}

std::string WithLongValue() {
  std::string text;
  {
    TempDir scratch;
    const std::string path = scratch.File(kFile);
    WriteFileBytes(path, kSettings);
    // The temporary object is gone before the file is read back. The fill differs from the 'n'
    // written later, as the sweep requires the content to change.
    TSafeIniFile(path).WriteString("Log", "Long", LongValue('o'));
    text = ReadFileBytes(path);
  }
  return text;
}

// A copy of old content as a writer in place keeps it, for the file `file` in `dir`.
std::string UndoCopyFor(const std::string& file, const std::string& old) {
  struct stat status {};
  if (::stat(file.c_str(), &status) != 0) throw std::runtime_error("no " + file);
  // The header ties the copy to one file by device and inode, then gives the old content's length:
  // 61 for kSettings.
  return "safeini-undo " + std::to_string(status.st_dev) + " " + std::to_string(status.st_ino) +
         " " + std::to_string(old.size()) + "\n" + old;
}

}  // namespace

const std::vector<WritePath>& AllWritePaths() {
  static const std::string withLong = WithLongValue();
  static const std::vector<WritePath> paths = {
      {"NewFile", {}, {}, "<none>",
       [](TSafeIniFile& file) { file.WriteInt("ABD", "Recompute", 0); }},
      {"ShortValue", {{kFile, kSettings}}, {}, kSettings,
       [](TSafeIniFile& file) { file.WriteInt("ABD", "Recompute", 0); }},
      {"LongValue", {{kFile, withLong}}, {}, withLong,
       [](TSafeIniFile& file) { file.WriteString("Log", "Long", LongValue('n')); }},
      {"Merge", {{kFile, kSettings}}, {}, kSettings,
       [](TSafeIniFile& file) {
         KeyGroup group(file.FilePath);
         file.WriteString("ABD", "Recompute", "0");
         file.WriteString("ABD", "Changed", "17.12.2026");
         file.WriteString("New", "key", "line 1\r\nline 2");
         group.Commit();
       }},
      {"DeleteLongValue", {{kFile, withLong}}, {}, withLong,
       [](TSafeIniFile& file) { file.DeleteKeyReporting("Log", "Long"); }},
      {"EraseSection", {{kFile, kSettings}}, {}, kSettings,
       [](TSafeIniFile& file) { file.EraseSection("Log"); }},
      // A file with a second name is written in place, beside a copy of its old content.
      {"InPlace", {{kFile, kSettings}}, {{kFile, "second.ini"}}, kSettings,
       [](TSafeIniFile& file) { file.WriteInt("ABD", "Recompute", 0); }},
      // A writer in place was cut off: the file is torn and its copy stands beside it; the
      // next write puts the copy back before it writes.
      {"PutBack", {{kFile, kSettings.substr(0, 20)}, {".cnf.ini.undo", kSettings}}, {}, kSettings,
       [](TSafeIniFile& file) { file.WriteInt("ABD", "Recompute", 0); }},
  };
  return paths;
}

void Prepare(const WritePath& path, const TempDir& dir) {
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    std::filesystem::remove_all(entry.path());
  }
  for (const auto& [name, content] : path.files) {
    if (name.starts_with(".") && name.ends_with(".undo")) continue;
    WriteFileBytes(dir.File(name), content);
  }
  // Copies need a second pass: their header holds the inode of cnf.ini, and ".cnf.ini.undo" sorts
  // before it in the map.
  for (const auto& [name, content] : path.files) {
    if (name.starts_with(".") && name.ends_with(".undo")) {
      WriteFileBytes(dir.File(name), UndoCopyFor(dir.File(kFile), content));
    }
  }
  for (const auto& [existing, second] : path.linked) {
    if (::link(dir.File(existing).c_str(), dir.File(second).c_str()) != 0) {
      throw std::runtime_error("link " + second);
    }
  }
}

std::string AsTheNextReaderFindsIt(const TempDir& dir) {
  const std::string path = dir.File(kFile);
  char names[4096];
  // The names read are discarded; the call is made so that the reader puts back a cut-off write
  // before the bytes are compared.
  os::SystemProfile().GetPrivateProfileStringA(nullptr, nullptr, nullptr, names, sizeof names,
                                               path.c_str());
  return std::filesystem::exists(path) ? ReadFileBytes(path) : "<none>";
}

std::vector<std::string> Names(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    names.push_back(entry.path().filename().string());
  }
  // Directory order is unspecified, and callers compare whole lists.
  std::sort(names.begin(), names.end());
  return names;
}

std::string RunWritePath(const WritePath& path, const TempDir& dir) {
  try {
    // Declared inside the try block, so the object's end, which may flush, comes before the caller
    // collects the recorded events.
    TSafeIniFile file(dir.File(kFile));
    path.operation(file);
    return "";
  } catch (const Exception& error) {
    return error.Message();
  }
}

void ExpectEveryCrashStateReads(const CrashStates& crash, const std::vector<DiskEvent>& events,
                                const std::string& expected) {
  for (const DirectoryState& state : crash.After(events, events.size())) {
    // Each state gets a fresh directory, because reading one may repair it.
    TempDir replay;
    crash.Materialise(state, replay.Path().string());
    EXPECT_EQ(AsTheNextReaderFindsIt(replay), expected) << "after a power cut";
  }
}
