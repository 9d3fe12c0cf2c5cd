#pragma once
// statswitch.exe as another process, driven from outside through the system, as a user or an
// accessibility tool would: its windows, their texts and pixels, keys and clicks.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>
#include <vector>

// The settings file the program switches: cnf.ini in the Windows directory.
std::wstring SettingsPath();
// The file's bytes; "(none)" when it does not exist.
std::string SettingsFile();
void WriteSettingsFile(const std::string& content);
void RemoveSettingsFile();

class RunningProgram {
 public:
  // Starts the program with one argument, or none; a Unix path (as CTest gives it under Wine)
  // is reached through Wine's drive Z:.
  explicit RunningProgram(const std::string& path, const std::string& argument = "");
  ~RunningProgram();  // ends the program if it still runs
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  // A shown top-level window of the program with this caption and class; null after 20 s.
  HWND WaitForWindow(const std::wstring& caption, const wchar_t* windowClass = nullptr) const;
  // Whether the program shows a top-level window with this caption at the moment.
  bool Shows(const std::wstring& caption) const;
  // Waits up to 10 s for the program to end; its exit code, or STILL_ACTIVE.
  DWORD WaitForExit() const;

 private:
  PROCESS_INFORMATION process_{};
};

// The window's child windows in the order they were made.
std::vector<HWND> Children(HWND window);
std::wstring Text(HWND window);
// The window's client area on the screen.
RECT ClientOnScreen(HWND window);
struct TextFont {
  int height = 13;  // character height in pixels
  bool bold = false;
};
// The size of a text drawn line by line in Tahoma.
SIZE TextSize(const std::wstring& text, TextFont font);
// The control with the keyboard focus in the window's thread.
HWND Focused(HWND window);
// How many pixels of the window's client area have this colour on the screen.
int PixelsOfColour(HWND window, COLORREF colour);
// A key pressed and released while the window is in the foreground, as the keyboard does it.
void PressKey(HWND window, WORD key);
// Waits until the condition holds, for up to 10 s; whether it does.
template <class Condition>
bool Eventually(Condition condition) {
  for (int i = 0; i < 200; ++i) {
    if (condition()) return true;
    Sleep(50);
  }
  return condition();
}
