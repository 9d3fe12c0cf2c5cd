#pragma once
// The settings files of this process, a few at a time. An entry serves for as long
// as one stat() per call shows the file unchanged and its last change is older than a clock
// tick of the file's times; a changed file is read again, and a file this process has just
// written is taken from memory once its write has settled.

#include <sys/stat.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "IniText.h"
#include "os/posix/files/FilePaths.h"

namespace os::ini {

// What tells one version of a file's content from another without reading it.
struct FileSignature {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};

  static FileSignature Of(const struct stat& status);
  bool operator==(const FileSignature& other) const;
};

struct LoadedFile {
  std::shared_ptr<const IniText> text;  // an empty text when there is no file
  std::optional<struct stat> status;    // set when the file exists
  bool unicode = false;                 // a UTF-16 file, whose text is held in UTF-8
};

class TextCache {
 public:
  // The current text of the file at `place`, whose status tells what stands there (none
  // when nothing does). Returns 0 with `file` filled (a missing file is no error), or an
  // errno: EISDIR for a directory, EACCES for a file that is not a regular one or cannot be
  // read, EFBIG for one larger than the engine reads; `file` then holds an empty text.
  int Load(const FilePlace& place, LoadedFile& file);

  // Whether the file `status` describes is, by its signature, the one the entry of `path` was
  // read from, with times old enough to tell any later change: its content is known as it is.
  bool Knows(const std::string& path, const struct stat& status);
  // The text of `path` when Knows says its content is known as it is; otherwise null.
  std::shared_ptr<const IniText> Settled(const std::string& path, const struct stat& status);

  // Takes `text`, just written by this process to the file `status` describes (in UTF-16
  // when `unicode`), as the current text of `path`.
  void Adopt(const std::string& path, std::string text, const struct stat& status, bool unicode);

 private:
  struct Entry {
    std::string path;
    FileSignature signature;
    // False while the file's change time is so recent that another change within the file
    // system's clock tick would leave the signature as it is.
    bool settled = false;
    bool unicode = false;
    std::shared_ptr<IniText> text;
  };

  Entry* Find(const std::string& path);
  // Lets go of the entry of `path` and returns its text's storage, when nobody holds the text.
  std::string Release(const std::string& path);
  void Store(Entry entry);
  void Forget(const std::string& path);

  std::vector<Entry> entries_;  // the most recently used first
};

}  // namespace os::ini
