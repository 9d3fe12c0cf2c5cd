#pragma once
// Section and key names that a settings file cannot hold. The profile functions store names as
// they are, unescaped, so some names would be written into lines that read back as something
// else: another key, a comment, a section header or two lines.

#include <string>

// Raises EIniFileException, with a message that gives the reason, the name and the file, when
// the section or key name is empty or cannot be written and read back: a line break or a zero
// byte in either name, a name of blanks only, a key name holding '=' or beginning with '[' or
// ';' (after blanks, which the profile functions take off).
void CheckStorableNames(const std::string& section, const std::string& key,
                        const std::string& filePath);
