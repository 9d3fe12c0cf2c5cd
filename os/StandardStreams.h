#pragma once
// Standard input and output as plain bytes.

namespace os {

// Makes standard input, output and error pass bytes unchanged, so a tool prints the same bytes on
// every system: Windows otherwise turns LF into CR LF on output and ends input at a Ctrl+Z.
void UseBinaryStandardStreams();

}  // namespace os
