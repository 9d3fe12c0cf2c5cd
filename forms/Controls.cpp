// Windows and controls: the state the program sees, kept here, and drawn by the toolkit's peers.
#include "Dispatch.h"
#include "FormRules.h"
#include "Forms.h"
#include "Toolkit.h"

TControl::TControl(const TControlDescription& description, const TFont& font,
                   std::unique_ptr<forms::ControlPeer> peer)
    : Name(description.Name), FCaption(description.Caption), FFont(font), FPeer(std::move(peer)) {
  FPeer->SetFont(FFont);
  FPeer->SetText(FCaption);
}

TControl::~TControl() = default;

void TControl::SetCaption(std::string caption) {
  FCaption = std::move(caption);
  FPeer->SetText(FCaption);
  Changed();
}

void TControl::SetFontColor(TColor color) {
  FFont.Color = color;
  FPeer->SetFont(FFont);
  Changed();
}

// FOnChanged is empty until the form's constructor sets it; from then on a new caption or font
// colour lays out the whole form again.
void TControl::Changed() {
  if (FOnChanged) FOnChanged();
}

void TButton::Click() {
  if (OnClick) OnClick(this);
}

TForm::TForm(const TFormDescription& designed) : Name(designed.Name) {
  Application->Initialize();
  // The scaled copy is kept because LayOut computes from it on every later change.
  FDescription = forms::ScaleDescription(designed, forms::Toolkit().ScreenDpi());
  const TFormDescription& description = FDescription;
  FPeer = forms::Toolkit().CreateForm(description);
  for (const TControlDescription& control : description.Controls) {
    const TFont& font = control.Font ? *control.Font : description.Font;
    if (control.Kind == TControlKind::Label) {
      FControls.push_back(std::make_unique<TLabel>(control, font, FPeer->CreateLabel(control)));
    } else {
      // The button object exists only once its peer does, so the peer reaches it through
      // the list of controls when it is pressed.
      const std::size_t index = FControls.size();
      // The index always names a button, since the push_back below fills that very slot, so the
      // static_cast holds.
      auto onClick = [this, index] {
        forms::Dispatch([&] { static_cast<TButton&>(*FControls[index]).Click(); });
      };
      FControls.push_back(
          std::make_unique<TButton>(control, font, FPeer->CreateButton(control, onClick)));
    }
    FControls.back()->FOnChanged = [this] { LayOut(); };
  }
  // Waits until all controls exist, because LeftEdges reads one width for each described control.
  LayOut();
}

// Starts from the described positions, not the current ones, so repeated changes don't add up and
// a shortened caption lets its neighbours move back. With a label at 10, described 50 wide, and a
// button beside it at 70, a real label width of 80 puts the button at 10 + 80 + 10 = 100.
void TForm::LayOut() {
  std::vector<int> widths;
  for (const auto& control : FControls) widths.push_back(control->FPeer->Width());
  const std::vector<int> lefts = forms::LeftEdges(FDescription, widths);
  for (std::size_t i = 0; i < FControls.size(); ++i) {
    FControls[i]->FPeer->Move(lefts[i], FDescription.Controls[i].Top);
  }
}

TForm::~TForm() = default;

void TForm::Show() {
  FPeer->Show();
}

void TForm::Update() {
  FPeer->Update();
}

// A std::exception from OnCreate ends in the application's error box, and the caller carries on
// with the form.
void TForm::DoCreate() {
  if (OnCreate) forms::Dispatch([this] { OnCreate(this); });
}

// The first match wins; the form keeps ownership, and an unknown name gives null.
TControl* TForm::FindControlByName(const std::string& name) const {
  for (const auto& control : FControls) {
    if (control->Name == name) return control.get();
  }
  return nullptr;
}
