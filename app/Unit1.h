#pragma once
// The main window: what the statistics pass does, whether it is switched on, and the button
// that switches it.

#include <cstdint>

#include "forms/Forms.h"

class TForm1 : public TForm {
 public:
  TForm1();

  TLabel* const Label1;    // the explanation
  TLabel* const Label2;    // "at the moment the statistics pass is:"
  TLabel* const Label3;    // the state, as a coloured word
  TButton* const Button1;  // names the action it performs; its Tag holds the state shown

  void FormCreate(TObject* Sender);
  void Button1Click(TObject* Sender);

 private:
  void ShowState(std::int32_t state);
};

extern TForm1* Form1;

// The window's layout, fonts, colours and texts.
const TFormDescription& Form1Description();
