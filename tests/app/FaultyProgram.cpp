// The program with its settings failing in the way its one argument names:
//   failed-read   its one read at start-up fails (a settings file it cannot get at): the error
//                 box comes first, then the window with its texts as described
//   slow-write    every write is refused for a reason that may pass (the file busy): each press
//                 retries its write for a second, then shows the error box
#include <cstdio>
#include <string>

#include "FaultyProfile.h"
#include "SystemCodes.h"
#include "app/Program.h"

int main(int argc, char** argv) {
  const std::string fault = argc == 2 ? argv[1] : "";
  FaultyProfile profile;
  if (fault == "failed-read") {
    profile.FailNext(FaultyProfile::Target::Reads, 0);
  } else if (fault == "slow-write") {
    profile.FailNext(FaultyProfile::Target::KeyWrites, codes::kBusy, -1);
  } else {
    std::fprintf(stderr, "usage: statswitch failed-read | slow-write\n");
    return 2;
  }
  RunProgram();
  return 0;
}
