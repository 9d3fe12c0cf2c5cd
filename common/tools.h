#pragma once
// Small helpers shared by the programs of this project.

#include <string>

// The Windows directory with a path separator behind it, ready to have a file name appended.
// The separator is added in every case, so a failed look-up gives the separator alone.
std::string WindowsDirectory();
