/*
 * Fills a caller's buffer with a single value or a list of names. The list is built by calling Add
 * for each name until it returns false, then Finish once, which ends it.
 */
#include "ProfileBuffer.h"

#include <algorithm>
#include <cstring>

namespace os::ini {

std::uint32_t CopyValue(std::string_view text, char* buffer, std::uint32_t size) {
  if (size == 0) return 0;
  auto length = static_cast<std::uint32_t>(std::min<std::size_t>(text.size(), size - 1));
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
  return length;
}

NameListWriter::NameListWriter(char* buffer, std::uint32_t size)
    : buffer_(buffer), size_(size), room_(size < 2 ? 0 : size - 2) {}

bool NameListWriter::Add(std::string_view name) {
  if (cut_) return false;
  const std::uint32_t take = static_cast<std::uint32_t>(
      std::min<std::size_t>(name.size(), room_ - filled_));
  std::memcpy(buffer_ + filled_, name.data(), take);
  filled_ += take;
  // With size 8 the room is 6: "abc" and its zero take 4, "de" fills it with no place for its own
  // zero, so the list counts as cut.
  if (take < name.size() || filled_ == room_) {
    cut_ = true;
    return false;
  }
  buffer_[filled_++] = '\0';
  return true;
}

std::uint32_t NameListWriter::Finish() {
  if (size_ == 0) return 0;
  if (size_ == 1) {
    buffer_[0] = '\0';
    return 0;
  }
  buffer_[filled_] = '\0';
  if (cut_) buffer_[filled_ + 1] = '\0';
  return filled_;
}

}  // namespace os::ini
