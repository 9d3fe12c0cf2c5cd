// Takes the lock of the settings file named on the command line, says so on standard output,
// and keeps it until the process is ended: the stand-in for a program killed while it holds the
// lock. Waiting for input that never comes keeps it from ever releasing the lock itself.
#include <cstdio>

#include "settings/SafeIniFiles.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  TSafeIniFile file(argv[1]);
  file.EnterLock();
  std::puts("held");
  std::fflush(stdout);
  while (std::getchar() != EOF) {
  }
  file.LeaveLock();
  return 0;
}
