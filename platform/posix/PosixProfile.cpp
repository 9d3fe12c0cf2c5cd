// The profile functions on Linux: our own INI engine. Reads come from a parsed copy of the
// file kept in memory while the file is unchanged; writes change only the lines they must,
// replace the file as a whole (never leaving it half-written) and are serialised among the
// engine's users by a lock on the file's directory.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <unordered_set>

#include "ProfileStorage.h"
#include "SystemErrors.h"
#include "posix/AtomicFile.h"
#include "posix/DirectoryLock.h"
#include "posix/DocumentCache.h"
#include "posix/FilePaths.h"
#include "posix/IniEdit.h"
#include "posix/ProfileBuffer.h"
#include "posix/Utf16File.h"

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

class PosixProfile final : public ProfileStorage {
 public:
  std::uint32_t GetPrivateProfileStringA(const char* section, const char* key,
                                         const char* defaultText, char* buffer, std::uint32_t size,
                                         const char* fileName) override;
  bool WritePrivateProfileStringA(const char* section, const char* key, const char* text,
                                  const char* fileName) override;

 private:
  std::shared_ptr<const Document> Current(const std::string& path);
  int Change(const char* section, const char* key, const char* text, const std::string& path);
  int Flush(const std::string& path);

  std::mutex mutex_;  // guards the cache and the list below; held across a whole write
  DocumentCache cache_;
  std::unordered_set<std::string> unflushed_;  // files this process changed since their flush
};

std::shared_ptr<const Document> PosixProfile::Current(const std::string& path) {
  FinishInterruptedWriteBeforeReading(path);
  std::lock_guard guard(mutex_);
  LoadedFile file;
  cache_.Load(path, file);  // a file that cannot be read reads as a missing one
  return file.document;
}

std::uint32_t PosixProfile::GetPrivateProfileStringA(const char* section, const char* key,
                                                     const char* defaultText, char* buffer,
                                                     std::uint32_t size, const char* fileName) {
  if (size == 0) return 0;
  std::shared_ptr<const Document> document = Current(fileName ? fileName : "");
  if (!section) return CopyNameList(document->SectionNames(), buffer, size);

  std::optional<std::size_t> found = document->FindSection(section);
  if (!key) {
    return CopyNameList(found ? document->KeyNames(*found) : std::vector<std::string_view>(),
                        buffer, size);
  }
  if (found && !TrimBlanks(key).empty()) {
    if (std::optional<std::size_t> line = document->FindKey(*found, key)) {
      return CopyValue(Unquoted(document->Lines()[*line].value), buffer, size);
    }
  }
  return CopyValue(DefaultText(defaultText), buffer, size);
}

bool PosixProfile::WritePrivateProfileStringA(const char* section, const char* key,
                                              const char* text, const char* fileName) {
  const std::string path = fileName ? fileName : "";
  int error = 0;
  if (section) {
    error = Change(section, key, text, path);
  } else if (key || text) {
    error = ENOENT;  // as the system reports a write without a section
  } else {
    error = Flush(path);
  }
  if (error) SetLastError(static_cast<std::uint32_t>(error));
  return error == 0;
}

// key null: erase the section; text null: delete the key; otherwise set the key's text.
int PosixProfile::Change(const char* section, const char* key, const char* text,
                         const std::string& path) {
  std::string_view sectionName = TrimBlanks(section);
  std::string_view keyName = key ? TrimBlanks(key) : std::string_view();
  std::string_view value = text ? text : "";
  if (sectionName.empty() || HoldsLineBreak(sectionName) ||
      (key && (keyName.empty() || HoldsLineBreak(keyName) || HoldsLineBreak(value))) ||
      (key && text && !ReadsBackAsKey(keyName, value))) {
    return EINVAL;
  }

  std::string target;
  if (int error = ResolveLinks(path, target)) return error;
  std::lock_guard guard(mutex_);  // before the directory lock, which it may wait for
  DirectoryLock directoryLock;
  if (int error = directoryLock.Acquire(DirectoryOf(target))) return error;
  if (int error = FinishInterruptedWrite(target)) return error;

  std::string next;
  std::optional<struct stat> existing;
  bool unicode = false;
  {
    LoadedFile file;
    if (int error = cache_.Load(target, file)) return error;
    std::optional<Splice> splice = !key ? PlanEraseSection(*file.document, sectionName)
                                   : !text
                                       ? PlanDeleteKey(*file.document, sectionName, keyName)
                                       : PlanSetValue(*file.document, sectionName, keyName, value);
    if (!splice) return 0;
    // Renaming over a read-only file would succeed; the write must fail as it does on Windows.
    if (file.status && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
      return errno;
    }
    next = ApplySplice(file.document->Text(), *splice);
    existing = file.status;
    unicode = file.unicode;
  }
  const std::string utf16 = unicode ? EncodeUtf16File(next) : std::string();
  struct stat written {};
  if (int error =
          ReplaceFile(target, unicode ? utf16 : next, existing ? &*existing : nullptr, written)) {
    return error;
  }
  cache_.Adopt(target, std::move(next), written, unicode);
  unflushed_.insert(target);
  return 0;
}

// Only this process's own changes wait for a flush, as on Windows: each reached the file at
// once, and what other processes wrote is theirs to flush. A file without changes costs no
// fsync, which would wait for the disk all the same.
int PosixProfile::Flush(const std::string& path) {
  std::string target;
  if (int error = ResolveLinks(path, target)) return error;
  std::lock_guard guard(mutex_);
  if (!unflushed_.contains(target)) return CheckDirectory(DirectoryOf(target));
  if (int error = SyncFile(target)) return error;
  unflushed_.erase(target);
  return 0;
}

}  // namespace

ProfileStorage& SystemProfile() {
  static PosixProfile profile;
  return profile;
}

}  // namespace os
