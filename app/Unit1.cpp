#include "Unit1.h"

#include <string>

#include "common/tools.h"
#include "settings/SafeIniFiles.h"

TForm1* Form1 = nullptr;

namespace {

// The switch of the statistics pass that ЗЕЛВАРС runs at start-up: 1 runs it (also when the
// key is missing or holds no number), any other number skips it.
constexpr const char* kSettingsFileName = "cnf.ini";
constexpr const char* kSection = "ABD";
constexpr const char* kKey = "Recompute";
constexpr std::int32_t kDisabled = 0;
constexpr std::int32_t kEnabled = 1;

// How the window shows a state: the button names the action a press performs, the label
// names the state.
struct StatePresentation {
  const char* ButtonCaption;
  const char* StateText;
  TColor StateColor;
};
constexpr StatePresentation kDisabledState{"Включить сбор статистики", "Отключен", clRed};
constexpr StatePresentation kEnabledState{"Отключить сбор статистики", "Включен", clGreen};

std::string SettingsPath() {
  return WindowsDirectory() + kSettingsFileName;
}

}  // namespace

TForm1::TForm1()
    : TForm(Form1Description()),
      Label1(FindControl<TLabel>("Label1")),
      Label2(FindControl<TLabel>("Label2")),
      Label3(FindControl<TLabel>("Label3")),
      Button1(FindControl<TButton>("Button1")) {
  OnCreate = [this](TObject* sender) { FormCreate(sender); };
  Button1->OnClick = [this](TObject* sender) { Button1Click(sender); };
}

void TForm1::FormCreate(TObject* /*Sender*/) {
  TSafeIniFile settings(SettingsPath());
  ShowState(settings.ReadInt(kSection, kKey, kEnabled) == kEnabled ? kEnabled : kDisabled);
}

// The new state is the opposite of the one shown, whatever the file holds by now, and it is
// on the screen before the write starts: a write that waits for the file's lock or retries a
// refusal takes a second or more, and the old state must not stand there meanwhile. A failed
// write leaves the new state shown all the same.
void TForm1::Button1Click(TObject* /*Sender*/) {
  const std::int32_t state = Button1->Tag == kEnabled ? kDisabled : kEnabled;
  ShowState(state);
  Update();
  TSafeIniFile settings(SettingsPath());
  settings.WriteInt(kSection, kKey, state);
}

void TForm1::ShowState(std::int32_t state) {
  const StatePresentation& look = state == kEnabled ? kEnabledState : kDisabledState;
  Button1->Tag = state;
  Button1->SetCaption(look.ButtonCaption);
  Label3->SetCaption(look.StateText);
  Label3->SetFontColor(look.StateColor);
}
