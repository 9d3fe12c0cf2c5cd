#pragma once
// Standard input and output as plain bytes, and as text where they are a console.

namespace os {

// Makes standard input, output and error pass bytes unchanged, so a tool prints the same bytes
// on every system: Windows otherwise turns LF into CR LF on output and ends input at a Ctrl+Z.
// Where standard output or error is a Windows console, which shows characters in a code page
// of its own, std::cout and std::cerr write to it as text instead: their bytes, taken in the
// system's ANSI code page, become the characters they stand for.
void SetUpStandardStreams();

}  // namespace os
