#pragma once
// Standard input as a stream buffer whose failed read raises. Read through std::cin, a
// failed read (standard input closed, or a directory) looks like the end of the input, and a
// value taken from it would be stored empty with the command reporting success.

#include <cstdio>
#include <streambuf>

namespace cli {

class StandardInputBuffer : public std::streambuf {
 protected:
  // Raises Exception when the read fails.
  int_type underflow() override;

 private:
  char block_[65536];
};

}  // namespace cli
