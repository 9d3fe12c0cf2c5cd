#pragma once
// Runs the program's event handlers for the toolkit's loop.

#include <exception>

#include "Forms.h"

namespace forms {

// Runs a handler; what it raises goes to the application's top-level handler, so the window
// stays open and the toolkit's loop never sees an error.
template <class Handler>
void Dispatch(Handler handler) {
  try {
    handler();
  } catch (const std::exception& error) {
    Application->HandleException(error);
  }
}

}  // namespace forms
