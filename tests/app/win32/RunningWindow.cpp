/*
 * Starts a program as a separate process and observes and operates it through Win32 calls alone.
 * RunningProgram keeps the process handles, and its window searches hand a Search record through
 * EnumWindows to MatchWindow, which compares process, visibility, caption and, if given, class.
 * The window handles found this way feed the free functions that read texts, geometry, focus and
 * pixels or send keys. The settings functions work on one path, computed afresh on each call, so a
 * test can prepare the file before a start and compare it afterwards.
 */
#include "RunningWindow.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

std::wstring SettingsPath() {
  wchar_t directory[MAX_PATH];
  // The returned length leaves out the terminating zero, so the string takes exactly the
  // characters copied.
  const UINT length = GetWindowsDirectoryW(directory, MAX_PATH);
  return std::wstring(directory, length) + L"\\cnf.ini";
}

std::string SettingsFile() {
  // Binary mode keeps "\r\n" as two bytes, so tests can compare line ends exactly. An empty file
  // gives an empty string, not "(none)".
  std::ifstream file(std::filesystem::path(SettingsPath()), std::ios::binary);
  if (!file) return "(none)";
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void WriteSettingsFile(const std::string& content) {
  std::ofstream(std::filesystem::path(SettingsPath()), std::ios::binary) << content;
}

// A test may have put a folder at this path, so both removals are tried; the one that does not fit
// fails and is ignored, as both do when nothing is there. The attributes are reset first because
// DeleteFileW refuses a read-only file.
void RemoveSettingsFile() {
  const std::wstring path = SettingsPath();
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileW(path.c_str());
  RemoveDirectoryW(path.c_str());
}

RunningProgram::RunningProgram(const std::string& path, const std::string& argument) {
  std::wstring command(path.begin(), path.end());
  if (!command.empty() && command.front() == L'/') {
    // For example, "/build/app.exe" becomes "Z:\build\app.exe".
    for (wchar_t& c : command) c = c == L'/' ? L'\\' : c;
    command = L"Z:" + command;
  }
  // With no separate application name, CreateProcessW takes the program from the command line, and
  // the quotes keep a path with spaces in one piece.
  command = L"\"" + command + L"\"";
  if (!argument.empty()) command += L" " + std::wstring(argument.begin(), argument.end());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process_)) {
    throw std::runtime_error("cannot start " + path);
  }
  WaitForInputIdle(process_.hProcess, 10000);
}

// The wait with a zero timeout only asks whether the process still runs. TerminateProcess returns
// before the process is gone, so the second wait keeps it from overlapping with what the caller
// does next.
RunningProgram::~RunningProgram() {
  if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
    TerminateProcess(process_.hProcess, 1);
    WaitForSingleObject(process_.hProcess, 10000);
  }
  CloseHandle(process_.hThread);
  CloseHandle(process_.hProcess);
}

namespace {

struct Search {
  DWORD processId;
  const std::wstring* caption;
  const wchar_t* windowClass;
  HWND found;
};

// Returning FALSE ends the enumeration, so the first match is kept.
BOOL CALLBACK MatchWindow(HWND window, LPARAM lParam) {
  auto& search = *reinterpret_cast<Search*>(lParam);
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  wchar_t className[64] = L"";
  GetClassNameW(window, className, 64);
  if (processId == search.processId && IsWindowVisible(window) &&
      Text(window) == *search.caption &&
      (!search.windowClass || std::wstring(className) == search.windowClass)) {
    search.found = window;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

HWND RunningProgram::WaitForWindow(const std::wstring& caption, const wchar_t* windowClass) const {
  Search search{process_.dwProcessId, &caption, windowClass, nullptr};
  // 400 rounds of 50 ms make the 20 s limit.
  for (int i = 0; i < 400 && !search.found; ++i) {
    EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
    if (!search.found) Sleep(50);
  }
  return search.found;
}

bool RunningProgram::Shows(const std::wstring& caption) const {
  Search search{process_.dwProcessId, &caption, nullptr, nullptr};
  EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
  return search.found != nullptr;
}

DWORD RunningProgram::WaitForExit() const {
  WaitForSingleObject(process_.hProcess, 10000);
  DWORD code = STILL_ACTIVE;
  GetExitCodeProcess(process_.hProcess, &code);
  return code;
}

std::vector<HWND> Children(HWND window) {
  std::vector<HWND> children;
  // A new child goes to the bottom of the Z order, so walking from the top gives creation order as
  // long as nothing has restacked them.
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    children.push_back(child);
  }
  return children;
}

std::wstring Text(HWND window) {
  wchar_t text[1024] = L"";
  const int length = GetWindowTextW(window, text, 1024);
  return std::wstring(text, static_cast<std::size_t>(length));
}

RECT ClientOnScreen(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  // The RECT is passed as its two corner points.
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&client), 2);
  return client;
}

SIZE TextSize(const std::wstring& text, TextFont font) {
  // A negative height asks for the character height, without the internal leading.
  HFONT tahoma = CreateFontW(-font.height, 0, 0, 0, font.bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE,
                             FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                             DEFAULT_QUALITY, DEFAULT_PITCH, L"Tahoma");
  HDC screen = GetDC(nullptr);
  const HGDIOBJ previous = SelectObject(screen, tahoma);
  RECT bounds{};
  DrawTextW(screen, text.c_str(), static_cast<int>(text.size()), &bounds,
            DT_CALCRECT | DT_NOPREFIX);
  SelectObject(screen, previous);
  ReleaseDC(nullptr, screen);
  DeleteObject(tahoma);
  return {bounds.right, bounds.bottom};
}

HWND Focused(HWND window) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info);
  return info.hwndFocus;
}

int PixelsOfColour(HWND window, COLORREF colour) {
  const RECT area = ClientOnScreen(window);
  const int width = area.right - area.left;
  const int height = area.bottom - area.top;
  BITMAPINFO format{};
  // The negative height puts the top row first, and 32-bit rows have no padding, so one index can
  // run over the whole picture.
  format.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP picture = CreateDIBSection(nullptr, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC screen = GetDC(nullptr);
  HDC copy = CreateCompatibleDC(screen);
  const HGDIOBJ previous = SelectObject(copy, picture);
  BitBlt(copy, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
  // GDI may batch the copy; the flush makes sure it has reached the bitmap before its memory is
  // read directly.
  GdiFlush();
  // A 32-bit DIB holds blue, green, red and an unused byte per pixel.
  const DWORD wanted = GetBValue(colour) | GetGValue(colour) << 8 | GetRValue(colour) << 16;
  const auto* pixels = static_cast<const DWORD*>(bits);
  int count = 0;
  for (int i = 0; i < width * height; ++i) count += (pixels[i] & 0xFFFFFF) == wanted;
  SelectObject(copy, previous);
  DeleteDC(copy);
  ReleaseDC(nullptr, screen);
  DeleteObject(picture);
  return count;
}

void PressKey(HWND window, WORD key) {
  SetForegroundWindow(window);
  INPUT strokes[2]{};
  for (INPUT& stroke : strokes) {
    stroke.type = INPUT_KEYBOARD;
    stroke.ki.wVk = key;
    stroke.ki.wScan = static_cast<WORD>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
  }
  strokes[1].ki.dwFlags = KEYEVENTF_KEYUP;
  // Sending both strokes in one call keeps other input from getting between press and release.
  SendInput(2, strokes, sizeof(INPUT));
}
