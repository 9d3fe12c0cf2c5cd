#include "TextCache.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>

#include "os/posix/files/AtomicFile.h"
#include "os/posix/files/FileIo.h"
#include "os/posix/files/Utf16File.h"

namespace os::ini {

namespace {

// Few files are in use at once (the settings file, now and then another): keep a handful.
constexpr std::size_t kCapacity = 4;

// File times advance in clock ticks of a few milliseconds. Until a tick has surely passed
// since the last change, a further change of the same size could keep the signature.
constexpr std::chrono::milliseconds kSettleTime{50};

const std::shared_ptr<const IniText>& EmptyText() {
  static const auto empty = std::make_shared<const IniText>(std::string());
  return empty;
}

bool IsSettled(const timespec& changed) {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  auto age = std::chrono::seconds(now.tv_sec - changed.tv_sec) +
             std::chrono::nanoseconds(now.tv_nsec - changed.tv_nsec);
  return age >= kSettleTime;
}

}  // namespace

FileSignature FileSignature::Of(const struct stat& status) {
  return {status.st_dev, status.st_ino, status.st_size, status.st_mtim, status.st_ctim};
}

bool FileSignature::operator==(const FileSignature& other) const {
  return device == other.device && inode == other.inode && size == other.size &&
         SameTime(modified, other.modified) && SameTime(changed, other.changed);
}

int TextCache::Load(const FilePlace& place, LoadedFile& file) {
  const std::string& path = place.path;
  file = {EmptyText(), std::nullopt};
  if (!place.status) {
    Forget(path);
    return 0;
  }
  struct stat status = *place.status;
  if (S_ISDIR(status.st_mode)) return EISDIR;
  if (!S_ISREG(status.st_mode)) return EACCES;
  if (status.st_size > kLargestFile) return EFBIG;

  if (Knows(path, status)) {
    const Entry& entry = entries_.front();  // Knows put it first
    file = {entry.text, status, entry.unicode};
    return 0;
  }
  std::string text = Release(path);
  if (int error = ReadWholeFile(place, text, status)) return error;
  const bool unicode = IsUtf16File(text);
  if (unicode) text = DecodeUtf16File(text);
  auto read = std::make_shared<IniText>(std::move(text));
  Store({path, FileSignature::Of(status), IsSettled(status.st_ctim), unicode, read});
  file = {std::move(read), status, unicode};
  return 0;
}

bool TextCache::Knows(const std::string& path, const struct stat& status) {
  const Entry* entry = Find(path);
  return entry && entry->settled && entry->signature == FileSignature::Of(status);
}

std::shared_ptr<const IniText> TextCache::Settled(const std::string& path,
                                                  const struct stat& status) {
  return Knows(path, status) ? entries_.front().text : nullptr;  // Knows put it first
}

// Settled like a text read: a writer in place, who keeps the inode, may change the file again
// within the clock tick of this write, and a change of the same size would then keep the
// signature.
void TextCache::Adopt(const std::string& path, std::string text, const struct stat& status,
                      bool unicode) {
  Store({path, FileSignature::Of(status), IsSettled(status.st_ctim), unicode,
         std::make_shared<IniText>(std::move(text))});
}

TextCache::Entry* TextCache::Find(const std::string& path) {
  auto found = std::find_if(entries_.begin(), entries_.end(),
                            [&](const Entry& entry) { return entry.path == path; });
  if (found == entries_.end()) return nullptr;
  std::rotate(entries_.begin(), found, found + 1);
  return &entries_.front();
}

std::string TextCache::Release(const std::string& path) {
  std::string storage;
  if (Entry* entry = Find(path); entry && entry->text.use_count() == 1) {
    storage = entry->text->TakeStorage();
  }
  Forget(path);
  return storage;
}

void TextCache::Store(Entry entry) {
  Forget(entry.path);
  if (entries_.size() == kCapacity) entries_.pop_back();
  entries_.insert(entries_.begin(), std::move(entry));
}

void TextCache::Forget(const std::string& path) {
  std::erase_if(entries_, [&](const Entry& entry) { return entry.path == path; });
}

}  // namespace os::ini
