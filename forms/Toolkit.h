#pragma once
// What the form layer needs from a toolkit: one peer per window and per control, the message
// loop and the error box. Each backend (Qt on Linux, the native one on Windows) supplies
// Toolkit(); the form layer above keeps the state and the rules, the peers only draw.

#include <functional>
#include <memory>
#include <string>

#include "FormDescription.h"

namespace forms {

// A control as the toolkit draws it.
class ControlPeer {
 public:
  virtual ~ControlPeer() = default;
  virtual void SetText(const std::string& text) = 0;
  virtual void SetFont(const TFont& font) = 0;
  // The width the control takes now: a label's follows its text and font.
  virtual int Width() const = 0;
  // Puts the control's top-left corner there, in the window's client area.
  virtual void Move(int left, int top) = 0;
};

// A window as the toolkit draws it.
class FormPeer {
 public:
  virtual ~FormPeer() = default;
  // Controls are made in the order of the description; they live no longer than the window.
  virtual std::unique_ptr<ControlPeer> CreateLabel(const TControlDescription& description) = 0;
  virtual std::unique_ptr<ControlPeer> CreateButton(const TControlDescription& description,
                                                    std::function<void()> onClick) = 0;
  virtual void Show() = 0;
  // Paints at once whatever waits to be painted in the window and its controls.
  virtual void Update() = 0;
};

class ToolkitBackend {
 public:
  virtual ~ToolkitBackend() = default;

  // Starts the toolkit once; later calls do nothing.
  virtual void Initialize(const std::string& iconResource) = 0;
  // Logical pixels per inch of the screen windows open on; 96 is the designed density.
  virtual int ScreenDpi() = 0;
  virtual std::unique_ptr<FormPeer> CreateForm(const TFormDescription& description) = 0;
  // Dispatches input until `mainForm` is closed.
  virtual void RunLoop(FormPeer& mainForm) = 0;
  // A modal box with the stop icon and one OK button, owned by the active window.
  virtual void ShowErrorBox(const std::string& text, const std::string& caption) = 0;
  // Ends the toolkit after every window is gone.
  virtual void Shutdown() = 0;
};

ToolkitBackend& Toolkit();

}  // namespace forms
