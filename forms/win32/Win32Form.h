#pragma once
// A window: the peer is a top-level window of the form layer's class, its client area as large
// as described.

#include <functional>
#include <memory>

#include "Win32Api.h"
#include "forms/Toolkit.h"

namespace forms::win32 {

class Win32Form final : public FormPeer {
 public:
  Win32Form(const TFormDescription& description, const wchar_t* windowClass);
  ~Win32Form() override;
  Win32Form(const Win32Form&) = delete;
  Win32Form& operator=(const Win32Form&) = delete;

  std::unique_ptr<ControlPeer> CreateLabel(const TControlDescription& description) override;
  std::unique_ptr<ControlPeer> CreateButton(const TControlDescription& description,
                                            std::function<void()> onClick) override;
  void Show() override;
  void Update() override;

  HWND Handle() const { return window_; }
  std::function<void()> OnClosed;  // runs each time the user closes the window

  // The window procedure of the form layer's class.
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  int NextControlId() { return kFirstControlId + controlCount_++; }

  // Above the ids a dialog's keys send (IDOK, IDCANCEL and their kin).
  static constexpr int kFirstControlId = 100;

  const TPosition position_;
  const COLORREF background_;
  const HBRUSH backgroundBrush_;
  const bool ownsBrush_;
  HWND window_ = nullptr;
  HWND focus_ = nullptr;  // the control with the focus while the window is active
  int controlCount_ = 0;
  bool shownBefore_ = false;
};

}  // namespace forms::win32
