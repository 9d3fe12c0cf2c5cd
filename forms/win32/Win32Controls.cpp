/*
 * Wraps the system's STATIC and BUTTON child windows as controls. Each window keeps a pointer to
 * its object in its user data, from which Of finds the object again. The setters change the window
 * first and then call TextOrFontChanged, where a label measures itself anew. A button's handler is
 * reached through Notified or, for Enter, through the subclass procedure.
 */
#include "Win32Controls.h"

namespace forms::win32 {

namespace {

std::wstring WindowText(HWND window) {
  // One more than the length, for the terminating null; the count actually copied then cuts it
  // off. "Stop" takes a buffer of 5 and ends as 4 characters.
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(),
                                                      static_cast<int>(text.size()))));
  return text;
}

}  // namespace

Win32Control::Win32Control(HWND parent, const wchar_t* windowClass, DWORD style,
                           const TControlDescription& description, int id)
    : window_(CreateWindowExW(0, windowClass, L"", WS_CHILD | WS_VISIBLE | style,
                              description.Left, description.Top, description.Width,
                              description.Height, parent,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                              GetModuleHandleW(nullptr), nullptr)) {
  // Set once creation has returned, so for messages sent during it Of still gives null.
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

Win32Control::~Win32Control() {
  // Runs before the members are destroyed, so font_ outlives the window that uses it.
  DestroyWindow(window_);
}

Win32Control* Win32Control::Of(HWND window) {
  if (!window) return nullptr;
  return reinterpret_cast<Win32Control*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

void Win32Control::SetText(const std::string& text) {
  SetWindowTextW(window_, ToWide(text).c_str());
  TextOrFontChanged();
}

void Win32Control::SetFont(const TFont& font) {
  auto replacement = std::make_unique<FontHandle>(font);
  SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(replacement->Get()), TRUE);
  font_ = std::move(replacement);  // the old font only once the control no longer uses it
  textColor_ = ToColorRef(font.Color);
  InvalidateRect(window_, nullptr, TRUE);
  TextOrFontChanged();
}

int Win32Control::Width() const {
  RECT bounds{};
  GetWindowRect(window_, &bounds);
  // The rectangle is in screen coordinates, so only the difference counts: 110 to 185 is 75 wide.
  return bounds.right - bounds.left;
}

void Win32Control::Move(int left, int top) {
  SetWindowPos(window_, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

Win32Label::Win32Label(HWND parent, const TControlDescription& description, int id)
    : Win32Control(parent, L"STATIC", SS_LEFTNOWORDWRAP | SS_NOPREFIX, description, id) {}

void Win32Label::TextOrFontChanged() {
  // Measured as the control draws it: with its font, line by line, without wrapping.
  HDC context = GetDC(Handle());
  // A fresh device context holds the system's default font, not the control's. The previous one
  // goes back before the release, as the control's font must not stay selected.
  const HGDIOBJ previous =
      SelectObject(context, reinterpret_cast<HFONT>(SendMessageW(Handle(), WM_GETFONT, 0, 0)));
  const std::wstring text = WindowText(Handle());
  RECT bounds{};
  // DT_CALCRECT draws nothing and only extends bounds, which starts at 0, 0, so right and bottom
  // are the width and height.
  DrawTextW(context, text.c_str(), static_cast<int>(text.size()), &bounds,
            DT_CALCRECT | DT_LEFT | DT_EXPANDTABS | DT_NOPREFIX);
  SelectObject(context, previous);
  ReleaseDC(Handle(), context);
  SetWindowPos(Handle(), nullptr, 0, 0, bounds.right, bounds.bottom,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

Win32Button::Win32Button(HWND parent, const TControlDescription& description, int id,
                         std::function<void()> onClick)
    : Win32Control(parent, L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON, description, id),
      onClick_(std::move(onClick)) {
  SetWindowSubclass(Handle(), KeyboardProc, 0, reinterpret_cast<DWORD_PTR>(this));
}

Win32Button::~Win32Button() {
  // Must name the same procedure and id as the constructor. It runs before the base class destroys
  // the window, so KeyboardProc is never called during that destruction.
  RemoveWindowSubclass(Handle(), KeyboardProc, 0);
}

void Win32Button::Notified(WORD code) {
  if (code == BN_CLICKED) onClick_();
}

// The system's button knows the space bar; Enter, and the thick frame that shows which button
// Enter presses, are a dialog's. The window's loop hands Enter over to the focused button, and
// the button with the focus is the one Enter presses.
LRESULT CALLBACK Win32Button::KeyboardProc(HWND window, UINT message, WPARAM wParam,
                                           LPARAM lParam, UINT_PTR /*subclassId*/,
                                           DWORD_PTR self) {
  switch (message) {
    case WM_GETDLGCODE:
      if (wParam == VK_RETURN) {
        // Adds to the button's own answer, so its other dialog codes stay in force.
        return DefSubclassProc(window, message, wParam, lParam) | DLGC_WANTMESSAGE;
      }
      break;
    case WM_KEYDOWN:
      if (wParam == VK_RETURN) {
        reinterpret_cast<Win32Button*>(self)->onClick_();
        return 0;
      }
      break;
    case WM_CHAR:
      // The character that follows the Enter key press, which WM_KEYDOWN has already dealt with.
      if (wParam == '\r') return 0;
      break;
    case WM_SETFOCUS:
      SendMessageW(window, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
      break;
    case WM_KILLFOCUS:
      SendMessageW(window, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
      break;
    default:
      break;
  }
  return DefSubclassProc(window, message, wParam, lParam);
}

}  // namespace forms::win32
