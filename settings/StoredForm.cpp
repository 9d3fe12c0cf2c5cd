// The stored form of one value: line breaks become a token, long values are cut into chunks
// over the value key and companion keys, and a hash of the first chunk ties them together so
// that companions left behind by another writer are never mistaken for the value's own.
#include "StoredForm.h"

#include <charconv>
#include <cstring>
#include <memory>
#include <optional>
#include <set>

#include "ErrorContext.h"
#include "LockEntry.h"
#include "LongValueCache.h"
#include "Messages.h"
#include "SafeIniFiles.h"
#include "UnitSettings.h"
#include "WriteRetry.h"
#include "classlib/Deadline.h"
#include "classlib/IntConversions.h"
#include "classlib/ProfileReads.h"
#include "os/ProfileStorage.h"

namespace {

bool NeedsQuotes(std::string_view chunk) {
  auto needs = [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == '"'; };
  // The profile functions take a pair of single quotes off as they do double ones; the
  // double quotes we add are what they take off instead, so the single ones stay.
  const bool inSingleQuotes = chunk.size() >= 2 && chunk.front() == '\'' && chunk.back() == '\'';
  return needs(chunk.front()) || needs(chunk.back()) || inSingleQuotes;
}

// Closes one chunk: the first chunk's hash is taken before quoting.
void AddChunk(std::string_view chunk, TChunkList& chunks) {
  if (chunks.Count() == 0) chunks.FirstChunkHash = TextHash(chunk);
  chunks.Add(NeedsQuotes(chunk) ? "\"" + std::string(chunk) + "\"" : std::string(chunk));
}

// Appends the stored text `raw` to `text` with its line break tokens made line breaks again.
void AppendDecoded(std::string_view raw, std::string& text) {
  const std::string_view token = messages::kLineBreakToken;
  for (std::size_t at = 0;;) {
    const std::size_t found = raw.find(token, at);
    text.append(raw.substr(at, found - at));
    if (found == std::string_view::npos) return;
    text += "\r\n";
    at = found + token.size();
  }
}

std::string DecodeLineBreaks(std::string_view raw) {
  std::string text;
  text.reserve(raw.size());
  AppendDecoded(raw, text);
  return text;
}

// The key's text as the file stores it, in a buffer of the calling thread that its next read
// overwrites. One buffer per thread: every read asks for the full length, and most keys are
// short.
std::string_view StoredKeyText(const std::string& file, const std::string& section,
                               const std::string& key, const std::string& defaultText) {
  thread_local const auto buffer = std::make_unique_for_overwrite<char[]>(ReadBufferLength);
  buffer[0] = '\0';
  ReadProfileString(section.c_str(), key.c_str(), defaultText.c_str(), buffer.get(),
                    ReadBufferLength, file);
  return {buffer.get(), strnlen(buffer.get(), ReadBufferLength - 1)};
}

std::string LineKey(const std::string& key, std::int32_t n) {
  return key + LineSuffix + std::to_string(n);
}

// A key name in the form the profile functions compare it in.
std::string ListedName(std::string_view name) {
  return os::FoldedProfileName(name);
}

// The number of the line key listed as `listed`, whose value key's listed name and line suffix
// are `prefix`: only the plain decimal the writer uses, from 2 up, names a key that LineKey
// looks up.
std::optional<std::int32_t> LineNumberOf(std::string_view listed, std::string_view prefix) {
  if (listed.size() <= prefix.size() || !listed.starts_with(prefix)) return std::nullopt;
  const std::string_view digits = listed.substr(prefix.size());
  std::int32_t n = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  if (error != std::errc() || end != digits.data() + digits.size() || digits[0] == '0' || n < 2) {
    return std::nullopt;
  }
  return n;
}

// Looks the line keys up one by one, from 2 up to the first absent one. A line key is never
// empty, so an empty text is an absent key.
std::set<std::int32_t> LineNumbersLookedUp(const TSafeIniFile& file, const std::string& section,
                                           const std::string& key, std::int32_t count) {
  std::set<std::int32_t> numbers;
  for (std::int32_t n = 2; n <= count; ++n) {
    if (StoredKeyText(file.FilePath, section, LineKey(key, n), "").empty()) break;
    numbers.insert(n);
  }
  return numbers;
}

// The numbers n, 2 <= n <= count, whose line key the section holds, in ascending order. A
// count key is only a claim: one stray line with a count of two billion must not make a read
// or a write walk that many absent keys while every other process waits for the lock, so the
// work is bounded by the key names the section really has. A key list that lacks the count
// key just read cannot tell which line keys are there (the file keeps a name that begins
// with ';' as a comment line, which no list shows, and Wine 8 lists no key at all when the
// section's first key line has no name); then the line keys are looked up instead.
std::set<std::int32_t> LineNumbersPresent(TSafeIniFile& file, const std::string& section,
                                          const std::string& key, std::int32_t count) {
  std::set<std::int32_t> numbers;
  if (count < 2) return numbers;
  const std::string countName = ListedName(key + CountSuffix);
  const std::string prefix = ListedName(key + LineSuffix);
  bool countListed = false;
  file.TIniFile::ForEachKeyName(section, [&](std::string_view name) {
    // Listed names come trimmed, and folding keeps their length: most need no look.
    if (name.size() != countName.size() && name.size() <= prefix.size()) return true;
    const std::string listed = ListedName(name);
    countListed |= listed == countName;
    if (std::optional<std::int32_t> n = LineNumberOf(listed, prefix); n && *n <= count) {
      numbers.insert(*n);
    }
    return true;
  });
  return countListed ? numbers : LineNumbersLookedUp(file, section, key, count);
}

// Whether the key listed as `listed` carries part of the long value of a key the section lists
// (`listedKeys`): that key's name followed by the count's, the hash's or a line's suffix.
bool IsCompanion(const std::string& listed, const std::set<std::string>& listedKeys) {
  for (const char* suffix : {CountSuffix, HashSuffix}) {
    const std::string tail = ListedName(suffix);
    if (listed.size() > tail.size() && listed.ends_with(tail) &&
        listedKeys.contains(listed.substr(0, listed.size() - tail.size()))) {
      return true;
    }
  }
  const std::string line = ListedName(LineSuffix);
  for (std::size_t at = listed.find(line); at != std::string::npos;
       at = listed.find(line, at + 1)) {
    const std::string key = listed.substr(0, at);
    if (listedKeys.contains(key) && LineNumberOf(listed, key + line)) return true;
  }
  return false;
}

}  // namespace

void TSafeIniFile::ReadValueNames(const std::string& section, TStrings& names) {
  WithContext("TSafeIniFile.ReadValueNames", [&] {
    CheckSection(section);
    TStringList keys;
    {
      LockEntry lock(*this);
      TIniFile::ForEachKeyName(section, [&](std::string_view key) {
        keys.Add(std::string(key));
        return true;
      });
    }
    std::set<std::string> listed;
    for (const std::string& key : keys) listed.insert(ListedName(key));
    names.Clear();
    for (const std::string& key : keys) {
      if (!IsCompanion(ListedName(key), listed)) names.Add(key);
    }
  });
}

std::int32_t TextHash(std::string_view text) {
  std::uint32_t h = 0;
  for (unsigned char b : text) {
    h += b;
    h -= (h << 13) | (h >> 19);
  }
  return static_cast<std::int32_t>(h);
}

void TSafeIniFile::SplitValue(const std::string& value, TChunkList& chunks) const {
  chunks.Clear();
  chunks.FirstChunkHash = 0;
  const std::string_view token = messages::kLineBreakToken;
  std::string chunk;
  chunk.reserve(std::min(value.size() + token.size(), MaxChunkLength));

  // Closes the current chunk; false when plain mode wants no more than the first.
  auto closeChunk = [&] {
    AddChunk(chunk, chunks);
    chunk.clear();
    return !PlainMode();
  };
  for (char c : value) {
    if (chunk.size() == MaxChunkLength && !closeChunk()) return;
    if (c == '\n') {
      // A token is never split between two chunks.
      if (chunk.size() + token.size() > MaxChunkLength && !closeChunk()) return;
      chunk += token;
    } else if (c != '\r') {
      chunk += c;
    }
  }
  if (!chunk.empty()) AddChunk(chunk, chunks);
  if (chunks.Count() < 2) chunks.FirstChunkHash = 0;
}

std::string TSafeIniFile::ReadKeyText(const std::string& section, const std::string& key,
                                      const std::string& defaultText, std::int32_t* hash) {
  const std::string_view raw = StoredKeyText(FilePath, section, key, defaultText);
  if (hash) *hash = TextHash(raw);
  return DecodeLineBreaks(raw);
}

void TSafeIniFile::WriteKeyRetrying(const std::string& section, const std::string& key,
                                    const std::string& text) {
  const TDateTime deadline = DeadlineAfter(WriteRetryWindowMs, Now());
  RetryUntil(deadline, [&] { TIniFile::WriteString(section, key, text); });
}

void TSafeIniFile::RemoveValueKeys(const std::string& section, const std::string& key,
                                   bool alsoValueKey) {
  LockEntry lock(*this);
  const std::int32_t count = ReadInt(section, key + CountSuffix, NotFoundCount);
  if (count != NotFoundCount) {
    const std::set<std::int32_t> present = LineNumbersPresent(*this, section, key, count);
    // Where the keys go one by one, a process killed half-way leaves the rest. The hash goes
    // first, so that from then on a read gives the value key alone, never a value cut short
    // that still looks whole; the count goes last, so that the next write or delete still
    // finds it and removes every line key that is left.
    TIniFile::DeleteKey(section, key + HashSuffix);
    for (auto n = present.rbegin(); n != present.rend(); ++n) {
      TIniFile::DeleteKey(section, LineKey(key, *n));
    }
    TIniFile::DeleteKey(section, key + CountSuffix);
  }
  if (alsoValueKey) TIniFile::DeleteKey(section, key);
}

std::string TSafeIniFile::ReadStoredValue(const std::string& section, const std::string& key,
                                          const std::string& defaultText) {
  if (PlainMode()) return ReadKeyText(section, key, defaultText, nullptr);

  const std::int32_t count =
      TryStrToInt(StoredKeyText(FilePath, section, key + CountSuffix, "")).value_or(NotFoundCount);
  std::optional<LongValueKey> kept;
  if (count > 1) {
    if (const std::uint64_t stamp = os::Profile().ContentStamp(FilePath.c_str())) {
      kept = LongValueKey{FilePath, ListedName(section), ListedName(key), VerifyHash, stamp};
      if (std::optional<std::string> value = KeptLongValue(*kept)) return std::move(*value);
    }
  }
  std::int32_t computedHash = 0;
  std::string value = ReadKeyText(section, key, defaultText, VerifyHash ? &computedHash : nullptr);
  if (count > 1) {
    const auto storedHash = TryStrToInt(StoredKeyText(FilePath, section, key + HashSuffix, ""));
    if (storedHash && (VerifyHash ? *storedHash : 0) == computedHash) {
      // An absent line key adds nothing, so only those present are read.
      const std::set<std::int32_t> present = LineNumbersPresent(*this, section, key, count);
      value.reserve(value.size() + present.size() * MaxChunkLength);
      for (std::int32_t n : present) {
        AppendDecoded(StoredKeyText(FilePath, section, LineKey(key, n), ""), value);
      }
    }
    if (kept) KeepLongValue(*kept, value);
  }
  return value;
}

void TSafeIniFile::WriteStoredValue(const std::string& section, const std::string& key,
                                    const TChunkList& chunks) {
  ForgetLongValues(FilePath);
  if (!PlainMode()) RemoveValueKeys(section, key, false);
  if (chunks.Count() == 0) {
    WriteKeyRetrying(section, key, "");
    return;
  }
  WriteKeyRetrying(section, key, chunks[0]);
  if (chunks.Count() < 2 || PlainMode()) return;
  WriteKeyRetrying(section, key + CountSuffix, std::to_string(chunks.Count()));
  WriteKeyRetrying(section, key + HashSuffix, std::to_string(chunks.FirstChunkHash));
  for (std::size_t n = 2; n <= chunks.Count(); ++n) {
    WriteKeyRetrying(section, LineKey(key, static_cast<std::int32_t>(n)), chunks[n - 1]);
  }
}
