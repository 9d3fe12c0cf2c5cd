#pragma once
// Runs another program as a script would: arguments passed as they are, bytes in on standard
// input, standard output and error caught whole.

#include <string>
#include <vector>

struct ProgramResult {
  int status;  // the exit status
  std::string out, err;
};

// Runs `program` and waits for it. `scratch` is a directory for the streams' files.
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& input, const std::string& scratch);
