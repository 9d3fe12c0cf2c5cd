#pragma once
// The error classes of the class library the program was written against: a root class
// carrying a message, and classes derived from it that callers tell apart.

#include <cstdint>
#include <exception>
#include <string>

#include "safeini/Export.h"

class SAFEINI_EXPORT Exception : public std::exception {
 public:
  // `code`: the system's error code of the failure, when the system reported one.
  explicit Exception(std::string message, std::uint32_t code = 0)
      : message_(std::move(message)), code_(code) {}

  const std::string& Message() const noexcept { return message_; }
  // The system's error code of the failure; 0 when it did not come from the system. A chained
  // copy keeps it.
  std::uint32_t Code() const noexcept { return code_; }
  const char* what() const noexcept override { return message_.c_str(); }

  // A copy of this error, of its own class, that carries another message.
  virtual std::exception_ptr WithMessage(std::string message) const;

 protected:
  void SetMessage(std::string message) { message_ = std::move(message); }

 private:
  std::string message_;
  std::uint32_t code_;
};

// Gives a derived class the copy-and-raise it needs to keep its identity through ChainError.
template <class Self, class Base = Exception>
class SAFEINI_EXPORT ExceptionClass : public Base {
 public:
  using Base::Base;

  std::exception_ptr WithMessage(std::string message) const override {
    Self copy(static_cast<const Self&>(*this));
    copy.SetMessage(std::move(message));
    return std::make_exception_ptr(copy);
  }
};

// Argument and file-write failures of a settings file.
class SAFEINI_EXPORT EIniFileException : public ExceptionClass<EIniFileException> {
 public:
  using ExceptionClass::ExceptionClass;
};

// A text that does not read as the value it should hold.
class SAFEINI_EXPORT EConvertError : public ExceptionClass<EConvertError> {
 public:
  using ExceptionClass::ExceptionClass;
};
