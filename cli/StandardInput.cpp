/*
 * Refills a fixed block from stdin each time the reader has used it up, and asks ferror whether an
 * empty read was an error or the end.
 */
#include "StandardInput.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "classlib/Exceptions.h"

namespace cli {

StandardInputBuffer::int_type StandardInputBuffer::underflow() {
  const std::size_t length = std::fread(block_, 1, sizeof block_, stdin);
  if (length == 0) {
    // Saved first, since later calls may change errno.
    const int error = errno;
    if (std::ferror(stdin)) {
      throw Exception(std::string("Unable to read standard input: ") + std::strerror(error));
    }
    return traits_type::eof();
  }
  setg(block_, block_, block_ + length);
  return traits_type::to_int_type(block_[0]);
}

}  // namespace cli
