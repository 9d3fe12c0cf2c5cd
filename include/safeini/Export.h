#ifndef SAFEINI_EXPORT_H
#define SAFEINI_EXPORT_H
/* What the safeini library shows its users; everything else stays inside it.
 *
 * SAFEINI_EXPORT marks the C++ interface. The shared library on Linux exports it; on Windows
 * the C++ interface comes in the static library only, since the DLL carries its own C++
 * runtime, whose strings and exceptions must not cross into a program with another.
 *
 * SAFEINI_C_API marks the C interface, which the shared library and the DLL export. A program
 * that links the static library on Windows defines SAFEINI_STATIC (the CMake package does). */

/* SAFEINI_LOCAL keeps a member of an exported class inside the library. */

#if defined(_WIN32)
#define SAFEINI_EXPORT
#define SAFEINI_LOCAL
#if defined(SAFEINI_STATIC)
#define SAFEINI_C_API
#elif defined(SAFEINI_BUILDING_DLL)
#define SAFEINI_C_API __declspec(dllexport)
#else
#define SAFEINI_C_API __declspec(dllimport)
#endif
#else
#define SAFEINI_EXPORT __attribute__((visibility("default")))
#define SAFEINI_LOCAL __attribute__((visibility("hidden")))
#define SAFEINI_C_API __attribute__((visibility("default")))
#endif

#endif
