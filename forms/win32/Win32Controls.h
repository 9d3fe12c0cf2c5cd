#pragma once
// Labels and buttons: each peer is a child window of the system's own class.

#include <functional>
#include <memory>
#include <string>

#include "Win32Api.h"
#include "Win32Look.h"
#include "forms/Toolkit.h"

namespace forms::win32 {

// What labels and buttons share: the child window, its font and its text colour. The window
// points back at its peer, so the window it sits in can pass on what the system tells it
// about the control.
class Win32Control : public ControlPeer {
 public:
  ~Win32Control() override;
  Win32Control(const Win32Control&) = delete;
  Win32Control& operator=(const Win32Control&) = delete;

  void SetText(const std::string& text) override;
  void SetFont(const TFont& font) override;
  int Width() const override;
  void Move(int left, int top) override;

  HWND Handle() const { return window_; }
  COLORREF TextColor() const { return textColor_; }
  // The peer of a control that a window of the form layer holds; null for no window.
  static Win32Control* Of(HWND window);
  // A notification the control sent to its parent (BN_CLICKED and the like).
  virtual void Notified(WORD /*code*/) {}

 protected:
  Win32Control(HWND parent, const wchar_t* windowClass, DWORD style,
               const TControlDescription& description, int id);
  virtual void TextOrFontChanged() {}

 private:
  HWND window_;
  std::unique_ptr<FontHandle> font_;
  COLORREF textColor_ = 0;
};

// Sizes itself to its text from the top-left corner the description gives; no wrapping, and
// CR LF starts a new line.
class Win32Label final : public Win32Control {
 public:
  Win32Label(HWND parent, const TControlDescription& description, int id);

 protected:
  void TextOrFontChanged() override;
};

// Pressed with the mouse, the space bar or, as a dialog's default button is, Enter while it
// has the focus. Its text keeps the theme's colour: the system draws push buttons itself.
class Win32Button final : public Win32Control {
 public:
  Win32Button(HWND parent, const TControlDescription& description, int id,
              std::function<void()> onClick);
  ~Win32Button() override;

  void Notified(WORD code) override;

 private:
  static LRESULT CALLBACK KeyboardProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                       UINT_PTR subclassId, DWORD_PTR self);

  std::function<void()> onClick_;
};

}  // namespace forms::win32
