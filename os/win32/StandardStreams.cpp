#include "os/StandardStreams.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <iostream>

#include "ConsoleText.h"

namespace os {

namespace {

// A console stream writes through a buffer that lives as long as the process, since the
// streams are flushed after main has returned.
void WriteAsTextToConsole(DWORD standardHandle, std::ostream& stream) {
  const HANDLE handle = GetStdHandle(standardHandle);
  if (!win32::IsConsole(handle)) return;
  stream.rdbuf(new win32::ConsoleTextBuffer(win32::ConsoleWriter(handle)));
}

}  // namespace

void SetUpStandardStreams() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  WriteAsTextToConsole(STD_OUTPUT_HANDLE, std::cout);
  WriteAsTextToConsole(STD_ERROR_HANDLE, std::cerr);
}

}  // namespace os
