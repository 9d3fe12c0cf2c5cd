#pragma once
// The program's start-up: the application, its main window and the message loop.

// Runs the program until its main window is closed.
void RunProgram();
