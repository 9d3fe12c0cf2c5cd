/*
 * Turns a stream's bytes into UTF-16 and writes them to a console. The stream fills a fixed
 * buffer; when that is full, or on a flush or destruction, HandOver widens the complete characters
 * and passes them to the writer. A failed write comes back to the stream as an error, with errno
 * set to EIO.
 */
#include "ConsoleText.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace os::win32 {

std::wstring WidenText(std::string_view text, UINT codePage) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(codePage, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(codePage, 0, text.data(), size, wide.data(), length);
  return wide;
}

ConsoleTextBuffer::ConsoleTextBuffer(Writer write, UINT codePage)
    : write_(std::move(write)), codePage_(codePage) {
  setp(bytes_, bytes_ + sizeof bytes_);
}

ConsoleTextBuffer::~ConsoleTextBuffer() {
  HandOver(true);
}

ConsoleTextBuffer::int_type ConsoleTextBuffer::overflow(int_type c) {
  if (!HandOver(false)) return traits_type::eof();
  // HandOver(false) keeps at most one byte, so there is room for c.
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

int ConsoleTextBuffer::sync() {
  return HandOver(true) ? 0 : -1;
}

bool ConsoleTextBuffer::HandOver(bool all) {
  const std::size_t gathered = static_cast<std::size_t>(pptr() - pbase());
  std::size_t whole = 0;
  while (whole < gathered) {
    whole += IsDBCSLeadByteEx(codePage_, static_cast<BYTE>(bytes_[whole])) ? 2 : 1;
  }
  // The count steps past the end only when a lead byte comes last: 4096 bytes give 4097, and
  // taking off 2 leaves 4095 to write and one to keep.
  if (whole > gathered) whole -= all ? 0 : 2;
  whole = std::min(whole, gathered);
  const bool written = whole == 0 || write_(WidenText(std::string_view(bytes_, whole), codePage_));
  const std::size_t kept = gathered - whole;
  std::memmove(bytes_, bytes_ + whole, kept);
  setp(bytes_, bytes_ + sizeof bytes_);
  pbump(static_cast<int>(kept));
  if (!written) errno = EIO;
  return written;
}

ConsoleTextBuffer::Writer ConsoleWriter(HANDLE console) {
  return [console](std::wstring_view text) {
    while (!text.empty()) {
      DWORD written = 0;
      if (!WriteConsoleW(console, text.data(), static_cast<DWORD>(text.size()), &written,
                         nullptr) ||
          written == 0) {
        return false;
      }
      // One call may take only part of the text, so the rest goes round again; a call that takes
      // nothing ends the loop as a failure.
      text.remove_prefix(written);
    }
    return true;
  };
}

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

}  // namespace os::win32
