// The program as it starts when its one settings read fails (a settings file it cannot get
// at): the error box comes first, then the window with its texts as described.
#include "FaultyProfile.h"
#include "Program.h"

int main() {
  FaultyProfile profile;
  profile.FailNext(FaultyProfile::Target::Reads, 0);
  RunProgram();
  return 0;
}
