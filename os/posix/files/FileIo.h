#pragma once
// Whole reads and writes through a descriptor, and the steps that make a file's content and
// its name durable.

#include <sys/stat.h>

#include <string>
#include <string_view>

#include "FilePaths.h"

namespace os::ini {

// 0 for a call's result of 0, otherwise errno.
int ErrorOf(int result);

bool SameFile(const struct stat& a, const struct stat& b);

// A path by which calls that take no descriptor reach the open file `fd`, when /proc is there
// (DescriptorPaths).
std::string PathOf(int fd);
// Whether descriptors have paths: some containers and mount namespaces have no /proc.
bool DescriptorPaths();

// Writes all of `content` at the descriptor's offset. Returns 0 or an errno value.
int WriteAll(int fd, std::string_view content);
// Writes all of `content` at `offset`. Returns 0 or an errno value.
int WriteAllAt(int fd, std::string_view content, off_t offset);
// Reads from the descriptor's offset to the end of the file. Returns 0 or an errno value.
int ReadAll(int fd, std::string& content);

// Reads the whole of the regular file at `place` into `text`, `status` describing the content
// read: a file another process rewrote in place meanwhile is read again. Returns 0 or an errno
// value: EACCES for what is no regular file or a link, EFBIG for a file larger than the
// engine reads.
int ReadWholeFile(const FilePlace& place, std::string& text, struct stat& status);

// Whether two times are the same instant.
bool SameTime(const timespec& a, const timespec& b);

// Makes a file's data and attributes durable. Returns 0 or an errno value.
int Sync(int fd);

// Makes the names in the directory of `place` durable. Returns 0 or an errno value; a file
// system that cannot sync a directory (EINVAL) makes its renames durable by itself.
int SyncDirectory(const FilePlace& place);

}  // namespace os::ini

namespace os::ini {

// Writes `content` over the file open at `fd`, whose first `unchanged` bytes hold the
// beginning of `content` already, cuts the file there and makes it durable. Returns 0 or an
// errno value.
int Overwrite(int fd, std::string_view content, std::size_t unchanged = 0);

}  // namespace os::ini
