#include "Win32Form.h"

#include "Win32Controls.h"
#include "Win32Look.h"

namespace forms::win32 {

namespace {

// A dialog frame: caption bar and close box, no minimise or maximise box, no sizing border.
constexpr DWORD kDialogStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
// The main window has a taskbar button of its own: there is no hidden application window.
constexpr DWORD kDialogExStyle = WS_EX_DLGMODALFRAME | WS_EX_APPWINDOW | WS_EX_CONTROLPARENT;
constexpr DWORD kSizeableStyle = WS_OVERLAPPEDWINDOW;
constexpr DWORD kSizeableExStyle = WS_EX_APPWINDOW | WS_EX_CONTROLPARENT;

// A system colour's brush belongs to the system.
HBRUSH MakeBrush(TColor color) {
  return IsSystemColor(color) ? GetSysColorBrush(static_cast<int>(color & 0xFF))
                              : CreateSolidBrush(ToColorRef(color));
}

}  // namespace

Win32Form::Win32Form(const TFormDescription& description, const wchar_t* windowClass)
    : position_(description.Position),
      background_(ToColorRef(description.Color)),
      backgroundBrush_(MakeBrush(description.Color)),
      ownsBrush_(!IsSystemColor(description.Color)) {
  const bool dialog = description.BorderStyle == TFormBorderStyle::Dialog;
  const DWORD style = (dialog ? kDialogStyle : kSizeableStyle) | WS_CLIPCHILDREN;
  const DWORD exStyle = dialog ? kDialogExStyle : kSizeableExStyle;
  RECT frame{0, 0, description.ClientWidth, description.ClientHeight};
  AdjustWindowRectEx(&frame, style, FALSE, exStyle);
  // WM_NCCREATE hands `this` to the window before CreateWindowExW returns.
  CreateWindowExW(exStyle, windowClass, ToWide(description.Caption).c_str(), style,
                  description.Left, description.Top, frame.right - frame.left,
                  frame.bottom - frame.top, nullptr, nullptr, GetModuleHandleW(nullptr), this);
}

Win32Form::~Win32Form() {
  DestroyWindow(window_);
  if (ownsBrush_) DeleteObject(backgroundBrush_);
}

std::unique_ptr<ControlPeer> Win32Form::CreateLabel(const TControlDescription& description) {
  return std::make_unique<Win32Label>(window_, description, NextControlId());
}

std::unique_ptr<ControlPeer> Win32Form::CreateButton(const TControlDescription& description,
                                                     std::function<void()> onClick) {
  auto button =
      std::make_unique<Win32Button>(window_, description, NextControlId(), std::move(onClick));
  // The first control that takes the focus has it when the window opens.
  if (!focus_) focus_ = button->Handle();
  return button;
}

void Win32Form::Show() {
  if (position_ == TPosition::ScreenCenter && !shownBefore_) {
    RECT screen{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &screen, 0);
    RECT frame{};
    GetWindowRect(window_, &frame);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    SetWindowPos(window_, nullptr, screen.left + (screen.right - screen.left - width) / 2,
                 screen.top + (screen.bottom - screen.top - height) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  shownBefore_ = true;
  ShowWindow(window_, SW_SHOW);
  if (focus_) SetFocus(focus_);
}

void Win32Form::Update() {
  // The controls are windows of their own, each with what it still has to paint.
  RedrawWindow(window_, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

LRESULT CALLBACK Win32Form::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* form = static_cast<Win32Form*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    form->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
  }
  auto* form = reinterpret_cast<Win32Form*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  return form ? form->Handle(message, wParam, lParam)
              : DefWindowProcW(window, message, wParam, lParam);
}

LRESULT Win32Form::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND: {
      RECT client{};
      GetClientRect(window_, &client);
      FillRect(reinterpret_cast<HDC>(wParam), &client, backgroundBrush_);
      return 1;
    }
    case WM_CTLCOLORSTATIC:
      if (const Win32Control* label = Win32Control::Of(reinterpret_cast<HWND>(lParam))) {
        const auto context = reinterpret_cast<HDC>(wParam);
        SetTextColor(context, label->TextColor());
        SetBkColor(context, background_);
        return reinterpret_cast<LRESULT>(backgroundBrush_);
      }
      break;
    case WM_CTLCOLORBTN:
      return reinterpret_cast<LRESULT>(backgroundBrush_);
    case WM_COMMAND:
      if (Win32Control* control = Win32Control::Of(reinterpret_cast<HWND>(lParam))) {
        control->Notified(HIWORD(wParam));
      }
      return 0;
    case WM_ACTIVATE:
      // The focus goes back to the control that had it when the window was last active.
      if (LOWORD(wParam) == WA_INACTIVE) {
        if (HWND focused = GetFocus(); focused && IsChild(window_, focused)) focus_ = focused;
      } else if (focus_) {
        SetFocus(focus_);
        return 0;
      }
      break;
    case WM_CLOSE:
      // The loop's owner decides what closing means; the window goes with its peer.
      if (OnClosed) OnClosed();
      return 0;
    case WM_NCDESTROY:
      SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
      break;
    default:
      break;
  }
  return DefWindowProcW(window_, message, wParam, lParam);
}

}  // namespace forms::win32
