#include "TextCache.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>

#include "Utf16File.h"
#include "os/posix/files/AtomicFile.h"
#include "os/posix/SystemCalls.h"
#include "os/posix/files/UniqueFd.h"

namespace os::ini {

namespace {

// Few files are in use at once (the settings file, now and then another): keep a handful.
constexpr std::size_t kCapacity = 4;

// File times advance in clock ticks of a few milliseconds. Until a tick has surely passed
// since the last change, a further change of the same size could keep the signature.
constexpr std::chrono::milliseconds kSettleTime{50};

// A file read while another process rewrites it in place is read again, a few times at most.
constexpr int kReadAttempts = 5;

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

bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

int ReadAll(int fd, std::string& text) {
  std::size_t filled = 0;
  while (filled < text.size()) {
    ssize_t got =
        RetryOnEintr([&] { return posix::Sys().read(fd, text.data() + filled, text.size() - filled); });
    if (got < 0) return errno;
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  text.resize(filled);
  return 0;
}

// Reads the whole file; `status` describes the content read. A file that changed while it
// was read (same descriptor, other signature afterwards) is read again.
int ReadFile(const FilePlace& place, std::string& text, struct stat& status) {
  // O_NONBLOCK: should a FIFO take the file's place after the walk, the open must not hang;
  // O_NOFOLLOW: nor may a link that took it lead elsewhere.
  UniqueFd fd(RetryOnEintr([&] {
    return posix::Sys().openat(place.directory.get(), place.name.c_str(),
                               O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW, 0);
  }));
  if (!fd.valid()) return errno == ELOOP ? EACCES : errno;
  for (int attempt = 1;; ++attempt) {
    if (posix::Sys().fstat(fd.get(), &status) != 0) return errno;
    if (!S_ISREG(status.st_mode)) return EACCES;
    if (status.st_size > kLargestFile) return EFBIG;
    text.resize(static_cast<std::size_t>(status.st_size));
    if (posix::Sys().lseek(fd.get(), 0, SEEK_SET) < 0) return errno;
    if (int error = ReadAll(fd.get(), text)) return error;
    struct stat after {};
    if (posix::Sys().fstat(fd.get(), &after) != 0) return errno;
    if (FileSignature::Of(after) == FileSignature::Of(status) || attempt == kReadAttempts) {
      return 0;
    }
  }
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
  std::string text;
  if (int error = ReadFile(place, text, status)) return error;
  const bool unicode = IsUtf16File(text);
  if (unicode) text = DecodeUtf16File(text);
  auto read = std::make_shared<const IniText>(std::move(text));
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
         std::make_shared<const IniText>(std::move(text))});
}

TextCache::Entry* TextCache::Find(const std::string& path) {
  auto found = std::find_if(entries_.begin(), entries_.end(),
                            [&](const Entry& entry) { return entry.path == path; });
  if (found == entries_.end()) return nullptr;
  std::rotate(entries_.begin(), found, found + 1);
  return &entries_.front();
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
