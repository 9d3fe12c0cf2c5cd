/*
 * Works out what a directory could hold after a power cut and can build any of those states on
 * disk. The constructor takes the directory as it stands for the durable start. After replays the
 * recorded events, keeping what was synced apart from what is still pending, then combines each
 * prefix of the pending name changes with the possible contents of the files named. Materialise
 * writes one such state into an empty directory. Content is tracked by inode, not by name, so
 * renames and hard links leave it alone.
 */
#include "CrashStates.h"

#include <dirent.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <stdexcept>

#include "TempDir.h"

namespace {

using Kind = DiskEvent::Kind;

void Apply(const DiskEvent& event, std::string& content) {
  if (event.kind == Kind::Truncate) {
    // A truncation to a greater length extends the file with zero bytes.
    content.resize(static_cast<std::size_t>(event.offset));
    return;
  }
  const auto offset = static_cast<std::size_t>(event.offset);
  // A write past the end fills the gap with zero bytes: "x" written at offset 4 of "ab" gives
  // "ab", two zeros and "x".
  if (content.size() < offset + event.bytes.size()) content.resize(offset + event.bytes.size());
  content.replace(offset, event.bytes.size(), event.bytes);
}

void Apply(const DiskEvent& event, std::map<std::string, ino_t>& names) {
  switch (event.kind) {
    case Kind::Link:
      names[event.name] = event.inode;
      break;
    case Kind::Rename:
      if (auto from = names.find(event.name); from != names.end()) {
        // The inode is copied first because the erase invalidates the iterator. The assignment
        // then replaces whatever stood under the new name.
        const ino_t inode = from->second;
        names.erase(from);
        names[event.to] = inode;
      }
      break;
    case Kind::Unlink:
      names.erase(event.name);
      break;
    default:
      break;
  }
}

// Block boundaries a long write is cut at, at most: the first, the last and some between.
constexpr std::size_t kMostCuts = 8;

// A write cut at block boundaries inside it.
std::vector<DiskEvent> TornForms(const DiskEvent& write) {
  std::vector<DiskEvent> forms;
  const auto start = static_cast<std::size_t>(write.offset);
  // The first boundary strictly after the start: with blocks of 16, a write at 16 or at 20 is
  // first cut at 32. A torn form therefore keeps at least one byte, and a write that ends at or
  // before the boundary has none.
  const std::size_t first = (start / CrashStates::kBlock + 1) * CrashStates::kBlock;
  const std::size_t end = start + write.bytes.size();
  if (first >= end) return forms;
  const std::size_t blocks = (end - first + CrashStates::kBlock - 1) / CrashStates::kBlock;
  // Widens the step so that at most kMostCuts forms arise. A write of 320 bytes at 0 has 19
  // boundaries from 16 on, the step becomes 3 blocks or 48 bytes, and the cuts fall at 16, 64 and
  // so on to 304, seven in all.
  const std::size_t step = CrashStates::kBlock * ((blocks + kMostCuts - 1) / kMostCuts);
  for (std::size_t boundary = first; boundary < end; boundary += step) {
    DiskEvent torn = write;
    torn.bytes.resize(boundary - start);
    forms.push_back(std::move(torn));
  }
  return forms;
}

// What a file may hold after a power cut: its synced content with none, some or all of the
// writes since, the last of them perhaps torn.
std::vector<std::string> PossibleContents(const std::string& durable,
                                          const std::vector<const DiskEvent*>& pending) {
  std::vector<std::string> possible{durable};
  std::string content = durable;
  for (const DiskEvent* event : pending) {
    if (event->kind == Kind::Write) {
      for (const DiskEvent& torn : TornForms(*event)) {
        // Cuts a copy: earlier writes are whole in it, and content itself still has to take the
        // full write below.
        std::string cut = content;
        Apply(torn, cut);
        possible.push_back(std::move(cut));
      }
    }
    Apply(*event, content);
    possible.push_back(content);
  }
  return possible;
}

std::string Key(const DirectoryState& state) {
  std::ostringstream key;
  for (const auto& [name, inode] : state.names) {
    // The length goes before the bytes because content may hold zeros itself, which would
    // otherwise blur where one file ends and the next begins.
    key << name << '\0' << inode << '\0' << state.contents.at(inode).size() << '\0'
        << state.contents.at(inode) << '\0';
  }
  return key.str();
}

// Adds to `states` every choice of content for the files from `next` on.
void Choose(DirectoryState& state, const std::vector<std::pair<ino_t, std::vector<std::string>>>& choices,
            std::size_t next, std::set<std::string>& seen, std::vector<DirectoryState>& states) {
  if (next == choices.size()) {
    // Different choices can lead to the same state, for example when a write changes nothing, so
    // only the first of them is kept.
    if (seen.insert(Key(state)).second) states.push_back(state);
    return;
  }
  for (const std::string& content : choices[next].second) {
    // Each pass overwrites the choice before it, so nothing has to be undone after the recursion.
    // Files with 3 and 4 possible contents give 12 combinations.
    state.contents[choices[next].first] = content;
    Choose(state, choices, next + 1, seen, states);
  }
}

}  // namespace

const std::string* DirectoryState::Content(const std::string& name) const {
  const auto found = names.find(name);
  // The pointer leads into this state's own map and is valid only as long as that entry lives.
  return found == names.end() ? nullptr : &contents.at(found->second);
}

CrashStates::CrashStates(const std::string& directory) {
  struct stat status {};
  if (::stat(directory.c_str(), &status) != 0) throw std::runtime_error("no " + directory);
  // Lets After tell a sync of the directory from a sync of a file.
  directory_ = status.st_ino;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    // lstat does not follow symbolic links, so they are skipped like directories and other entries
    // that are not regular files.
    if (::lstat(entry.path().c_str(), &status) != 0 || !S_ISREG(status.st_mode)) continue;
    start_.names[entry.path().filename().string()] = status.st_ino;
    start_.contents[status.st_ino] = ReadFileBytes(entry.path().string());
  }
}

std::vector<DirectoryState> CrashStates::After(const std::vector<DiskEvent>& events,
                                               std::size_t applied) const {
  std::map<std::string, ino_t> durableNames = start_.names;
  std::vector<const DiskEvent*> namesPending;
  std::map<ino_t, std::string> durable = start_.contents;
  std::map<ino_t, std::string> current = start_.contents;
  std::map<ino_t, std::vector<const DiskEvent*>> pending;
  // The pending lists point into events, which must stay unchanged during the call; applied may be
  // at most its size.
  for (std::size_t i = 0; i < applied; ++i) {
    const DiskEvent& event = events[i];
    switch (event.kind) {
      case Kind::Write:
      case Kind::Truncate:
        Apply(event, current[event.inode]);
        pending[event.inode].push_back(&event);
        break;
      case Kind::Sync:
        // Syncing the directory makes names durable but no content. Syncing a file does the
        // reverse, so a new file can be synced and still have no name after the cut.
        if (event.inode == directory_) {
          for (const DiskEvent* change : namesPending) Apply(*change, durableNames);
          namesPending.clear();
        } else {
          durable[event.inode] = current[event.inode];
          pending[event.inode].clear();
        }
        break;
      default:
        namesPending.push_back(&event);
        // Gives an inode not met before an empty content and leaves a known one as it is.
        current.try_emplace(event.inode);
        break;
    }
  }
  std::vector<DirectoryState> states;
  std::set<std::string> seen;
  std::map<std::string, ino_t> names = durableNames;
  // Runs once more than there are pending changes: two of them give the names with none, the
  // first, and both applied. The return stands in the middle so that the last set is used too.
  for (std::size_t kept = 0;; ++kept) {
    DirectoryState state{names, {}};
    std::vector<std::pair<ino_t, std::vector<std::string>>> choices;
    for (const auto& [name, inode] : names) {
      // A file with several names gets one entry, so all its names show the same content.
      if (state.contents.try_emplace(inode).second) {
        choices.emplace_back(inode, PossibleContents(durable[inode], pending[inode]));
      }
    }
    Choose(state, choices, 0, seen, states);
    if (kept == namesPending.size()) return states;
    Apply(*namesPending[kept], names);
  }
}

void CrashStates::Materialise(const DirectoryState& state, const std::string& directory) const {
  std::map<ino_t, std::string> first;   // the first name of each file made here
  std::map<ino_t, ino_t> madeAs;        // the inode each file has here
  for (const auto& [name, inode] : state.names) {
    const std::string path = directory + "/" + name;
    // A further name of a file already made becomes a hard link to it, not a second copy.
    if (const auto made = first.find(inode); made != first.end()) {
      if (::link(made->second.c_str(), path.c_str()) != 0) throw std::runtime_error("link");
      continue;
    }
    WriteFileBytes(path, state.contents.at(inode));
    struct stat status {};
    ::stat(path.c_str(), &status);
    first[inode] = path;
    madeAs[inode] = status.st_ino;
  }
  // A copy of old content begins "safeini-undo DEVICE INODE LENGTH".
  for (const auto& [inode, path] : first) {
    std::string content = ReadFileBytes(path);
    std::istringstream header(content.substr(0, content.find('\n')));
    std::string tag;
    dev_t device = 0;
    ino_t of = 0;
    std::size_t length = 0;
    if (!(header >> tag >> device >> of >> length) || tag != "safeini-undo") continue;
    const auto file = madeAs.find(of);
    // The file meant is not part of this state, so the header keeps its old inode.
    if (file == madeAs.end()) continue;
    struct stat status {};
    ::stat(first.at(file->first).c_str(), &status);
    // Replaces only the first line, device and inode with those of the new file; the length and
    // the saved bytes after the line stay.
    content.replace(0, content.find('\n'), tag + " " + std::to_string(status.st_dev) + " " +
                                               std::to_string(file->second) + " " +
                                               std::to_string(length));
    WriteFileBytes(path, content);
  }
}
