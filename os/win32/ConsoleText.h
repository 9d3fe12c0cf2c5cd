#pragma once
// Text for a Windows console. A console shows characters, and its own code page is rarely the
// system's ANSI one (866 against 1251 on a Russian Windows, 850 against 1252 on a French one),
// so the program's bytes written to it as they are show as other letters. These take the bytes
// in the ANSI code page and hand the console the characters they stand for.

#include <windows.h>

#include <functional>
#include <streambuf>
#include <string>
#include <string_view>

namespace os::win32 {

// `text`, bytes of `codePage`, as UTF-16.
std::wstring WidenText(std::string_view text, UINT codePage = CP_ACP);

// Gathers a stream's bytes and hands them, widened, to a writer when the stream is flushed or
// the buffer fills. A character of two bytes (the code pages of East Asia) is never cut in two.
class ConsoleTextBuffer : public std::streambuf {
 public:
  // Writes the characters; false when they could not be written, which the stream then shows
  // as its failure.
  using Writer = std::function<bool(std::wstring_view)>;

  explicit ConsoleTextBuffer(Writer write, UINT codePage = CP_ACP);
  ~ConsoleTextBuffer() override;

 protected:
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  // Hands over what is gathered; without `all`, a lead byte at the end waits for its partner.
  bool HandOver(bool all);

  Writer write_;
  UINT codePage_;
  char bytes_[4096];
};

// A writer for a console's handle.
ConsoleTextBuffer::Writer ConsoleWriter(HANDLE console);

// Whether the handle is a console's.
bool IsConsole(HANDLE handle);

}  // namespace os::win32
