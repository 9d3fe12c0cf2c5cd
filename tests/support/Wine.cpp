#include "Wine.h"

#ifdef _WIN32
#include <windows.h>

// Wine's ntdll exports its version; Windows' does not.
bool RunningUnderWine() {
  const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
}
#else
bool RunningUnderWine() { return false; }
#endif
