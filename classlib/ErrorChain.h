#pragma once
// How the unit's layers put their context in front of an error that passes them.

#include <string>

#include "Exceptions.h"

// Raises, in place of `error`, an error of the same class whose message is
// "context -> old message".
[[noreturn]] void ChainError(const Exception& error, const std::string& context);
