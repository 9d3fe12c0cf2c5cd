// statswitch: switches on and off the pass over the database index statistics that ЗЕЛВАРС
// runs at start-up. It reads no command line and no environment of its own.
#include "Program.h"

int main() {
  RunProgram();
  return 0;
}
