#pragma once
// The Windows API as the form layer's backend includes it: the wide-character forms of its
// functions, since the texts are widened before the system sees them.

#ifndef UNICODE
#define UNICODE
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

// wingdi.h's macro would hide the form layer's RGB function, which means the same.
#undef RGB
