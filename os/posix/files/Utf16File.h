#pragma once
// Settings files in UTF-16LE. A file that begins with the byte order mark FF FE is a Unicode
// file: Windows reads it as UTF-16 and writes it back so. The engine works on its text in the
// system's code page (UTF-8 here) and turns it back into UTF-16 when it writes.

#include <optional>
#include <string>
#include <string_view>

namespace os::ini {

bool IsUtf16File(std::string_view bytes);

// The text after the mark, in UTF-8. A surrogate without its partner keeps a three-byte form
// of its own, so every unit comes back unchanged from EncodeUtf16File. A last odd byte, no
// unit at all, is not read (and the engine writes no such file back).
std::string DecodeUtf16File(std::string_view bytes);

// The mark and the text in UTF-16LE; none when the text holds bytes that would not read back
// from the file as they are: such a text is refused whole, never written changed.
std::optional<std::string> EncodeUtf16File(std::string_view text);

}  // namespace os::ini
