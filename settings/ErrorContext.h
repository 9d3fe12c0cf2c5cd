#pragma once
#include "classlib/ErrorChain.h"
#include "classlib/Exceptions.h"

// Runs `body`; an error of the root class leaves as a copy of its class that names `context`
// in front of its message. Errors of other classes pass unchanged.
template <class Body>
auto WithContext(const char* context, Body body) -> decltype(body()) {
  try {
    return body();
  } catch (const Exception& error) {
    ChainError(error, context);
  }
}
