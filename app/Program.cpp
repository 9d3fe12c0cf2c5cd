#include "Program.h"

#include "Unit1.h"
#include "forms/Forms.h"

void RunProgram() {
  Application->Initialize();
  // Set before the window exists, it takes effect when the window is made.
  Application->MainFormOnTaskBar = true;
  Application->CreateForm(Form1);
  Application->Run();
}
