// The application object: the forms it owns, the message loop and the top-level error box.
#include "FormRules.h"
#include "Forms.h"
#include "Toolkit.h"
#include "os/ProgramFile.h"

namespace {
TApplication theApplication;
}

TApplication* Application = &theApplication;

TApplication::TApplication() : Title(forms::TitleFromProgramFile(os::ProgramFileName())) {}

void TApplication::Initialize() {
  forms::Toolkit().Initialize(Icon.ResourceName);
}

TForm& TApplication::Adopt(std::unique_ptr<TForm> form) {
  FForms.push_back(std::move(form));
  if (!FMainForm) FMainForm = FForms.back().get();
  return *FForms.back();
}

void TApplication::Run() {
  if (!FMainForm) return;
  FMainForm->Show();
  forms::Toolkit().RunLoop(*FMainForm->FPeer);
  Shutdown();
}

void TApplication::HandleException(const std::exception& error) {
  ShowException(error);
}

void TApplication::ShowException(const std::exception& error) {
  const std::string text = forms::ErrorBoxText(error.what());
  if (FErrorBoxPresenter) {
    FErrorBoxPresenter(text, Title);
  } else {
    forms::Toolkit().ShowErrorBox(text, Title);
  }
}

void TApplication::SetErrorBoxPresenter(TErrorBoxPresenter presenter) {
  FErrorBoxPresenter = std::move(presenter);
}

void TApplication::DestroyForms() {
  FMainForm = nullptr;
  // The last made may refer to the earlier ones; they go in the reverse order.
  while (!FForms.empty()) FForms.pop_back();
}

void TApplication::Shutdown() {
  DestroyForms();
  forms::Toolkit().Shutdown();
}
