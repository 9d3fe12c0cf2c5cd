// The profile functions on Linux: our own INI engine. Reads scan a copy of the file's text
// kept in memory while the file is unchanged, and raise what they cannot read; writes change
// only the lines they must, replace the file as a whole, durably before they return (the old
// content or the new after a kill or a power cut, but for the one case AtomicFile.h names),
// and are serialised among the engine's users by a lock on the file's directory. The reads of
// a key group see one version of the file, and its writes wait in memory and replace the file
// once, together.

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <list>
#include <mutex>
#include <thread>
#include <unordered_set>

#include "IniEdit.h"
#include "IniLines.h"
#include "ProfileBuffer.h"
#include "TextCache.h"
#include "os/posix/files/Utf16File.h"
#include "os/ProfileStorage.h"
#include "os/SystemErrors.h"
#include "os/posix/SystemCalls.h"
#include "os/posix/files/AtomicFile.h"
#include "os/posix/files/DirectoryLock.h"
#include "os/posix/files/FilePaths.h"
#include "os/posix/files/UndoCopies.h"

namespace os {

namespace {

using namespace ini;

// A line break inside a name or a value would split its line and corrupt the file.
bool HoldsLineBreak(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

// The line `key=text` must read back as that key. A key holding '=' would read as the text
// before it (and could change another key's value); a key starting with '[' on a line that
// holds a ']' would read as a section header and carry the keys after it away.
bool ReadsBackAsKey(std::string_view key, std::string_view text) {
  if (key.find('=') != std::string_view::npos) return false;
  return !key.starts_with('[') ||
         (key.find(']') == std::string_view::npos && text.find(']') == std::string_view::npos);
}

// One pair of matching quotes around a value is not part of it.
std::string_view Unquoted(std::string_view value) {
  if (value.size() >= 2 && value.front() == value.back() &&
      (value.front() == '"' || value.front() == '\'')) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

std::string_view DefaultText(const char* text) {
  std::string_view result = text ? text : "";
  while (!result.empty() && result.back() == ' ') result.remove_suffix(1);
  return result;
}

// Failures to read that leave the file as good as absent for this account: nothing there, or
// nothing it may read. Any other failure is raised, never taken for an empty file.
bool ReadsAsMissing(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
    case EACCES:
    case EPERM:
    case ELOOP:
    case EISDIR:
    case ENAMETOOLONG:
      return true;
    default:
      return false;
  }
}

// After a write of this many bytes of values, the memory its copies took is handed back.
constexpr std::size_t kLongWriteBytes = 1 << 20;

std::size_t TextBytes(const Changes& changes) {
  std::size_t bytes = 0;
  for (const Change& change : changes) bytes += change.text ? change.text->size() : 0;
  return bytes;
}

// key null: erase the section; text null: delete the key; otherwise set the key's text.
// Returns EINVAL for a change the file could not hold as asked.
int Check(const char* section, const char* key, const char* text, Change& change) {
  std::string_view sectionName = TrimBlanks(section);
  std::string_view keyName = key ? TrimBlanks(key) : std::string_view();
  std::string_view value = text ? text : "";
  if (sectionName.empty() || HoldsLineBreak(sectionName) ||
      (key && (keyName.empty() || HoldsLineBreak(keyName) || HoldsLineBreak(value))) ||
      (key && text && !ReadsBackAsKey(keyName, value))) {
    return EINVAL;
  }
  change.section = sectionName;
  if (key) change.key = keyName;
  if (key && text) change.text = value;
  return 0;
}

class PosixProfile final : public ProfileStorage {
 public:
  std::uint32_t GetPrivateProfileStringA(const char* section, const char* key,
                                         const char* defaultText, char* buffer, std::uint32_t size,
                                         const char* fileName) override;
  bool WritePrivateProfileStringA(const char* section, const char* key, const char* text,
                                  const char* fileName) override;
  void BeginKeyGroup(const char* fileName) override;
  bool CommitKeyGroup(const char* fileName) override;
  void EndKeyGroup(const char* fileName) override;
  bool HasUnflushedChanges(const char* fileName) override;
  bool ReadDenied(const char* fileName) override;
  std::uint64_t ContentStamp(const char* fileName) override;

 private:
  // The open key group of one thread and one file (named as its users name it).
  struct Group {
    std::thread::id thread;
    std::string path;
    int depth = 0;
    Changes changes;
    // What the thread's reads see: `base`, the file's text at the group's first read (the
    // keys of one value come from one version of the file, and a read after the first costs
    // no look at the file), and while changes wait, `view`: `base` with them applied.
    std::shared_ptr<const IniText> base;
    std::shared_ptr<const IniText> view;
    std::size_t viewed = 0;  // the changes applied to `view`
  };

  std::shared_ptr<const IniText> Current(const std::string& path);
  // This thread's group of the file, or null.
  Group* FindGroup(std::string_view path);
  int Write(const std::string& path, const Changes& changes);
  int Flush(const std::string& path);

  std::mutex mutex_;  // guards everything below; held across a whole write
  TextCache cache_;
  std::list<Group> groups_;  // a few at most: one or two per thread at work
  // Files whose content this process put at their name by a write that then failed to make
  // it durable: only writing it again can tell that it is on the disk.
  std::unordered_set<std::string> undurable_;
};

PosixProfile::Group* PosixProfile::FindGroup(std::string_view path) {
  const std::thread::id thread = std::this_thread::get_id();
  for (Group& group : groups_) {
    if (group.thread == thread && group.path == path) return &group;
  }
  return nullptr;
}

std::shared_ptr<const IniText> PosixProfile::Current(const std::string& path) {
  std::unique_lock guard(mutex_);
  Group* group = FindGroup(path);  // stays: only this thread ends its groups
  if (!group || !group->base) {
    // A file this process has read, still as it was: lstat finds its status in one call. The
    // entry was read through a walk of the same path, and the signature shows the content that
    // walk read, so this shows nothing that was not shown before, whatever lies on the way now.
    if (struct stat status{}; posix::Sys().lstat(path.c_str(), &status) == 0) {
      if (std::shared_ptr<const IniText> known = cache_.Settled(WalkedText(path), status)) {
        if (!group) return known;
        group->base = std::move(known);
      }
    }
  }
  if (!group || !group->base) {
    guard.unlock();
    // A path that cannot be walked (a missing directory, a link that may not be followed)
    // reads as a missing file.
    FilePlace place;
    const int walk = OpenPlace(path, place);
    if (walk && !ReadsAsMissing(walk)) throw ProfileReadError(static_cast<std::uint32_t>(walk), path);
    const bool walked = walk == 0;
    if (!walked) place = {};
    guard.lock();
    LoadedFile file;
    // Every text the cache holds was read after a look for a cut-off write, and such a
    // write changes the file's times: a file that still matches a settled entry has none to
    // finish, and costs no look.
    if (walked && !(place.status && cache_.Knows(place.path, *place.status))) {
      guard.unlock();  // finishing a cut-off write waits for the directory lock
      // One that was found may have changed the file since the walk looked at it.
      if (FinishInterruptedWriteBeforeReading(place)) RefreshStatus(place);
      guard.lock();
    }
    if (int error = cache_.Load(place, file); error && !ReadsAsMissing(error)) {
      throw ProfileReadError(static_cast<std::uint32_t>(error), path);
    }
    if (!group) return file.text;
    group->base = std::move(file.text);
  }
  if (group->changes.empty()) return group->base;
  // The changes made since the view was last brought up to date are applied to it.
  if (!group->view) {
    group->view = group->base;
    group->viewed = 0;
  }
  if (group->viewed != group->changes.size()) {
    const auto added = group->changes.begin() + static_cast<std::ptrdiff_t>(group->viewed);
    if (std::optional<std::string> edited = Edited(*group->view, added, group->changes.end())) {
      group->view = std::make_shared<const IniText>(std::move(*edited));
    }
    group->viewed = group->changes.size();
  }
  return group->view;
}

std::uint32_t PosixProfile::GetPrivateProfileStringA(const char* section, const char* key,
                                                     const char* defaultText, char* buffer,
                                                     std::uint32_t size, const char* fileName) {
  if (size == 0) return 0;
  std::shared_ptr<const IniText> text = Current(fileName ? fileName : "");
  if (!section || !key) {
    NameListWriter list(buffer, size);
    const NameVisitor add = [&](std::string_view name) { return list.Add(name); };
    if (!section) {
      text->ForEachSectionName(add);
    } else if (std::optional<SectionSpan> found = text->FindSection(section)) {
      text->ForEachKeyName(*found, add);
    }
    return list.Finish();
  }

  std::optional<SectionSpan> found = text->FindSection(section);
  if (found && !TrimBlanks(key).empty()) {
    if (std::optional<std::string_view> value = text->FindValue(*found, key)) {
      return CopyValue(Unquoted(*value), buffer, size);
    }
  }
  return CopyValue(DefaultText(defaultText), buffer, size);
}

bool PosixProfile::WritePrivateProfileStringA(const char* section, const char* key,
                                              const char* text, const char* fileName) {
  const std::string path = fileName ? fileName : "";
  int error = 0;
  if (!section) {
    error = key || text ? ENOENT  // as the system reports a write without a section
                        : Flush(path);
  } else {
    Changes changes(1);
    error = Check(section, key, text, changes.front());
    if (!error) {
      std::unique_lock guard(mutex_);
      if (Group* group = FindGroup(path)) {
        group->changes.push_back(std::move(changes.front()));
      } else {
        guard.unlock();
        error = Write(path, changes);
      }
    }
  }
  if (error) SetLastError(static_cast<std::uint32_t>(error));
  return error == 0;
}

void PosixProfile::BeginKeyGroup(const char* fileName) {
  const std::string_view path = fileName ? fileName : "";
  std::lock_guard guard(mutex_);
  Group* group = FindGroup(path);
  if (!group) {
    group = &groups_.emplace_back();
    group->thread = std::this_thread::get_id();
    group->path = path;
  }
  ++group->depth;
}

// Only the outermost group writes; an inner one adds its changes to it.
bool PosixProfile::CommitKeyGroup(const char* fileName) {
  const std::string path = fileName ? fileName : "";
  Changes changes;
  {
    std::lock_guard guard(mutex_);
    Group* group = FindGroup(path);
    if (!group || group->depth > 1 || group->changes.empty()) return true;
    changes.swap(group->changes);
    group->view.reset();
    group->base.reset();  // the next read sees the file as the commit leaves it
  }
  if (int error = Write(path, changes)) {
    // The group keeps its changes, for another attempt or to be dropped when it ends.
    std::lock_guard guard(mutex_);
    if (Group* group = FindGroup(path)) group->changes.swap(changes);
    SetLastError(static_cast<std::uint32_t>(error));
    return false;
  }
  // A long value's copies, the old content and the edited lines have just been freed in the
  // middle of the heap, where the allocator would keep them resident and let the next long
  // value add to the peak; hand them back to the system.
  if (TextBytes(changes) >= kLongWriteBytes) {
    Changes().swap(changes);
    ::malloc_trim(0);
  }
  return true;
}

void PosixProfile::EndKeyGroup(const char* fileName) {
  std::lock_guard guard(mutex_);
  Group* group = FindGroup(fileName ? fileName : "");
  if (group && --group->depth == 0) {
    groups_.remove_if([&](const Group& open) { return &open == group; });
  }
}

// Puts the changes into the file's current content, so that what other writers put there
// meanwhile stays, and replaces the file once. A file whose last write failed to become
// durable is written again even when the changes change nothing.
int PosixProfile::Write(const std::string& path, const Changes& changes) {
  FilePlace place;
  if (int error = OpenPlace(path, place)) return error;
  std::lock_guard guard(mutex_);  // before the directory lock, which it may wait for
  DirectoryLock directoryLock;
  if (int error = directoryLock.Acquire(place)) return error;
  if (int error = FinishInterruptedWrite(place)) return error;
  if (int error = RefreshStatus(place)) return error;  // as the lock's holder finds the file

  std::string next;
  std::optional<struct stat> existing;
  bool unicode = false;
  {
    LoadedFile file;
    if (int error = cache_.Load(place, file)) return error;
    std::optional<std::string> edited = Edited(*file.text, changes.begin(), changes.end());
    const bool again = undurable_.contains(place.path);
    if (!edited && !again) return 0;
    // Renaming over a read-only file would succeed; the write must fail as it does on Windows.
    if (file.status && posix::Sys().faccessat(place.directory.get(), place.name.c_str(), W_OK,
                                              AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0) {
      return errno;
    }
    next = edited ? std::move(*edited) : std::string(file.text->View());
    if (static_cast<off_t>(next.size()) > kLargestFile) return EFBIG;
    existing = file.status;
    unicode = file.unicode;
  }
  std::optional<std::string> utf16;
  if (unicode) {
    // What a Unicode file cannot hold exactly, and a last odd byte, which is no character and
    // could not be written back, make the write fail whole rather than change the file.
    utf16 = EncodeUtf16File(next);
    if (!utf16 || (existing && existing->st_size % 2 != 0)) return EILSEQ;
  }
  const WriteOutcome outcome =
      ReplaceFile(place, unicode ? *utf16 : next, existing ? &*existing : nullptr);
  if (outcome.visible) cache_.Adopt(place.path, std::move(next), outcome.written, unicode);
  if (outcome.error) {
    if (outcome.visible) undurable_.insert(place.path);
    return outcome.error;
  }
  undurable_.erase(place.path);
  return 0;
}

// Writes are durable when they return; what a flush has left to do is to write again a file
// whose write failed after it reached the file's name, since a second sync after a failed one
// says nothing of the data the first dropped.
int PosixProfile::Flush(const std::string& path) {
  FilePlace place;
  if (int error = OpenPlace(path, place)) return error;
  {
    std::lock_guard guard(mutex_);
    if (!undurable_.contains(place.path)) return 0;
  }
  return Write(path, {});
}

// The text reads see, kept by the cache or by the caller's key group.
std::uint64_t PosixProfile::ContentStamp(const char* fileName) {
  try {
    return Current(fileName ? fileName : "")->Stamp();
  } catch (const ProfileReadError&) {
    return 0;
  }
}

bool PosixProfile::HasUnflushedChanges(const char* fileName) {
  {
    std::lock_guard guard(mutex_);
    if (undurable_.empty()) return false;
  }
  FilePlace place;
  if (OpenPlace(fileName ? fileName : "", place) != 0) return true;
  std::lock_guard guard(mutex_);
  return undurable_.contains(place.path);
}

bool PosixProfile::ReadDenied(const char* fileName) {
  auto denial = [](int error) { return error == EACCES || error == EPERM; };
  FilePlace place;
  if (int walk = OpenPlace(fileName ? fileName : "", place)) return denial(walk);
  // What is no regular file reads as missing, whoever asks.
  if (!place.status || !S_ISREG(place.status->st_mode)) return false;
  return posix::Sys().faccessat(place.directory.get(), place.name.c_str(), R_OK,
                                AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0 &&
         denial(errno);
}

}  // namespace

std::string_view ProfileName(std::string_view name) {
  return ini::TrimBlanks(name);
}

ProfileStorage& SystemProfile() {
  static PosixProfile profile;
  return profile;
}

}  // namespace os
