#pragma once
// The form layer: windows built from a description, labels, buttons, and the application
// object with its message loop and its top-level error box. The toolkit that draws them is a
// backend of its own (Qt on Linux); nothing here depends on it.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "FormDescription.h"
#include "Graphics.h"

namespace forms {
class ControlPeer;
class FormPeer;
}  // namespace forms

class TObject {
 public:
  virtual ~TObject() = default;
};

// An event handler; `Sender` is the object that raised the event.
using TNotifyEvent = std::function<void(TObject* Sender)>;

class TControl : public TObject {
 public:
  ~TControl() override;
  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;

  const std::string Name;

  const std::string& Caption() const { return FCaption; }
  void SetCaption(std::string caption);
  const TFont& Font() const { return FFont; }
  void SetFontColor(TColor color);

  // Made by the form that owns it, from its row of the description.
  TControl(const TControlDescription& description, const TFont& font,
           std::unique_ptr<forms::ControlPeer> peer);

 private:
  friend class TForm;
  // What the control's text or font has changed, told to the window that lays it out.
  void Changed();

  std::string FCaption;
  TFont FFont;
  std::unique_ptr<forms::ControlPeer> FPeer;
  std::function<void()> FOnChanged;
};

class TLabel : public TControl {
 public:
  using TControl::TControl;
};

class TButton : public TControl {
 public:
  using TControl::TControl;

  std::int32_t Tag = 0;  // free for the program's own use
  TNotifyEvent OnClick;

  // Raises the click event, as a press with the mouse or the keyboard does.
  void Click();
};

class TForm : public TObject {
 public:
  // Builds the window and its controls from `description`, scaled to the screen.
  explicit TForm(const TFormDescription& description);
  ~TForm() override;
  TForm(const TForm&) = delete;
  TForm& operator=(const TForm&) = delete;

  const std::string Name;
  TNotifyEvent OnCreate;  // runs once the window is built, before it is first shown

  void Show();
  // Paints at once what has changed in the window and its controls, which otherwise waits
  // until the running handler is over: a handler shows what it changed before it starts on
  // something slow.
  void Update();

  // The control of that name and kind; the program and its description must agree.
  template <class Control>
  Control* FindControl(const std::string& name) const;

 private:
  friend class TApplication;
  void DoCreate();
  TControl* FindControlByName(const std::string& name) const;
  // Moves the controls beside a label that has grown (forms::LeftEdges).
  void LayOut();

  TFormDescription FDescription;  // as scaled to the screen
  std::unique_ptr<forms::FormPeer> FPeer;
  // After the window's peer, so the controls' peers go first: the window owns what they draw.
  std::vector<std::unique_ptr<TControl>> FControls;
};

template <class Control>
Control* TForm::FindControl(const std::string& name) const {
  auto* control = dynamic_cast<Control*>(FindControlByName(name));
  if (!control) throw std::logic_error("the window " + Name + " has no such control: " + name);
  return control;
}

struct TIcon {
  std::string ResourceName;  // the icon among the program's resources
};

// Shows the top-level error box: its text and its caption.
using TErrorBoxPresenter = std::function<void(const std::string& text, const std::string& caption)>;

class TApplication : public TObject {
 public:
  TApplication();

  std::string Title;       // the program file's name, unless the program sets another
  TIcon Icon{"MAINICON"};  // the window icon
  // The main window, not the application's hidden one, has the taskbar button. Toolkits that
  // give every top-level window a button of its own (Qt) have nothing to do for it.
  bool MainFormOnTaskBar = false;

  // Starts the toolkit; later calls do nothing, and creating a form does it too.
  void Initialize();

  // Creates a form of class `Form`, keeps it until the program ends and points `form` at it
  // before its creation event runs. The first form created is the main window.
  template <class Form>
  void CreateForm(Form*& form);

  // Shows the main window and dispatches input until the main window is closed, then shuts
  // the program's windows down.
  void Run();

  // The top-level handler of errors raised out of event handlers.
  void HandleException(const std::exception& error);
  // The modal error box: the message with a full stop behind it, the title as its caption,
  // the stop icon, one OK button, owned by the active window.
  void ShowException(const std::exception& error);
  // Tests put a presenter of their own in front of the toolkit's box; an empty one restores it.
  void SetErrorBoxPresenter(TErrorBoxPresenter presenter);

  // Destroys every form created.
  void DestroyForms();
  // The program's end: the forms go, then the toolkit. The toolkit's own objects are gone once
  // main has returned, so this must happen before.
  void Shutdown();

 private:
  TForm& Adopt(std::unique_ptr<TForm> form);

  std::vector<std::unique_ptr<TForm>> FForms;
  TForm* FMainForm = nullptr;
  TErrorBoxPresenter FErrorBoxPresenter;
};

template <class Form>
void TApplication::CreateForm(Form*& form) {
  auto created = std::make_unique<Form>();
  form = created.get();
  Adopt(std::move(created)).DoCreate();
}

// The program's application object, made before main runs.
extern TApplication* Application;
