/*
 * Rebuilds an error with context before its message; the virtual copy lets derived classes keep
 * their type.
 */
#include "Exceptions.h"

#include "ErrorChain.h"

std::exception_ptr Exception::WithMessage(std::string message) const {
  Exception copy(*this);
  copy.SetMessage(std::move(message));
  return std::make_exception_ptr(copy);
}

void ChainError(const Exception& error, const std::string& context) {
  std::rethrow_exception(error.WithMessage(context + " -> " + error.Message()));
}
