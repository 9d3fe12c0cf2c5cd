#pragma once
// The private-profile functions: INI files read and written key by key. The Windows backend
// passes straight through to the system's functions; the Linux backend is our own engine.
// Both follow the same contract, so the layers above read alike on either platform.

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace os {

// A read of a file that exists but could not be read: an I/O error, a file larger than the
// storage reads, no memory or descriptors left. The profile functions report nothing of a
// read, so it is raised: a file that failed to read must never pass for an empty one. A
// missing file, or one this account may not read, reads as empty and raises nothing.
class ProfileReadError : public std::exception {
 public:
  ProfileReadError(std::uint32_t code, std::string path) : code_(code), path_(std::move(path)) {}
  std::uint32_t Code() const noexcept { return code_; }
  const std::string& Path() const noexcept { return path_; }
  const char* what() const noexcept override { return path_.c_str(); }

 private:
  std::uint32_t code_;
  std::string path_;
};

class ProfileStorage {
 public:
  virtual ~ProfileStorage() = default;

  // section and key given: the key's text (blanks around it and one pair of matching
  //   quotes removed), or `defaultText` (null reads as "", trailing spaces cut) when the
  //   file, section or key is missing; cut to size - 1 bytes. Returns the bytes copied.
  // key null: the section's key names; section null: all section names. Each name ends
  //   with a zero byte and one more zero closes the list. Returns the list's length without
  //   that last zero; when the list does not fit, returns size - 2 with the list cut there.
  // Raises ProfileReadError for a file that exists but could not be read.
  virtual std::uint32_t GetPrivateProfileStringA(const char* section, const char* key,
                                                 const char* defaultText, char* buffer,
                                                 std::uint32_t size, const char* fileName) = 0;

  // section, key and text given: the key holds the text (created where missing).
  // text null: the key is deleted. key null: the section with all its keys is erased.
  // all three null: the file's changes are made durable (flush); a storage whose writes are
  //   durable when they return writes again what a failure left in doubt.
  // Returns false on failure, with the reason in the last-error code.
  virtual bool WritePrivateProfileStringA(const char* section, const char* key, const char* text,
                                          const char* fileName) = 0;

  // A key group: the keys of one value, read or written together by one thread. While the
  // thread holds a group of a file open (the file named as in BeginKeyGroup), its reads of
  // the file may all see the file as the group first read it, and its writes may wait in
  // memory, where its reads see them; CommitKeyGroup puts them into the file together, and
  // EndKeyGroup closes the group, dropping what was not committed. A group opened inside an
  // open one joins it: only the outermost group's commit writes. A storage that reads and
  // writes each key at once, as the system's own profile functions do, needs none of this.
  virtual void BeginKeyGroup(const char* /*fileName*/) {}
  // Returns false on failure, with the reason in the last-error code; the changes then still
  // wait, and may be committed again.
  virtual bool CommitKeyGroup(const char* /*fileName*/) { return true; }
  virtual void EndKeyGroup(const char* /*fileName*/) {}

  // Whether the file exists but this account may not read it (nor, where that is how it is
  // kept from it, reach it): its reads then give what a missing file's give, and only this
  // tells the two apart. A storage that cannot tell says no.
  virtual bool ReadDenied(const char* /*fileName*/) { return false; }

  // Whether this process has changes of the file that a flush has yet to make durable (or, for
  // a storage whose writes are durable when they return, a change whose write failed after it
  // reached the file's name). A storage that cannot tell says so.
  virtual bool HasUnflushedChanges(const char* /*fileName*/) { return true; }

  // A number that stays the same while the file's content as this process's reads see it
  // does, and is never given to other content: what a caller learned from reading the file
  // holds while it stays. 0 where the storage cannot tell, or the file cannot be read.
  virtual std::uint64_t ContentStamp(const char* /*fileName*/) { return 0; }
};

// A section or key name as the system's profile functions store, list and look it up: the
// blanks they take off both ends removed.
std::string_view ProfileName(std::string_view name);

// A name in the form in which the profile functions compare names: ProfileName, with its
// ASCII letters in lower case. Wine's profile functions fold no other letters, so that a
// Cyrillic name matches only in its own letter case; our engine does the same, and so does
// every comparison of names above this seam, on both systems.
std::string FoldedProfileName(std::string_view name);
// One byte of a name as FoldedProfileName folds it.
inline char FoldedProfileByte(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The storage every settings file uses: the system's, unless a test has put another in front.
ProfileStorage& Profile();

// The system's own storage.
ProfileStorage& SystemProfile();

// Puts another storage in front of the system's for as long as it lives (tests wrap the
// system's storage to make chosen calls fail).
class ScopedProfile {
 public:
  explicit ScopedProfile(ProfileStorage& replacement);
  ~ScopedProfile();
  ScopedProfile(const ScopedProfile&) = delete;
  ScopedProfile& operator=(const ScopedProfile&) = delete;

 private:
  ProfileStorage* previous_;
};

}  // namespace os
