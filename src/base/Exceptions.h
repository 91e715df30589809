// The error types of the system. Every error carries a wide message text; the
// window layer's exception report shows Message(), and treats EAbort as silent.
#pragma once

#include <exception>
#include <string>

#include "Strings.h"

class Exception : public std::exception {
 public:
  explicit Exception(String message) : message_(std::move(message)), utf8_(WideToUtf8(message_)) {}
  const String& Message() const noexcept { return message_; }
  const char* what() const noexcept override { return utf8_.c_str(); }

 private:
  String message_;
  std::string utf8_;
};

// The silent abort: ends the running operation; nothing is shown for it.
class EAbort : public Exception {
 public:
  EAbort() : Exception(L"Operation aborted") {}
};

// An input/output failure with the operating system's (or run-time's) error code.
class EInOutError : public Exception {
 public:
  EInOutError(String message, int errorCode) : Exception(std::move(message)), errorCode_(errorCode) {}
  int ErrorCode() const noexcept { return errorCode_; }

 private:
  int errorCode_;
};

// Raised by the registry facility: "Failed to set data for '%s'", "Invalid
// data type for '%s'", "Failed to get data for '%s'".
class ERegistryException : public Exception {
 public:
  using Exception::Exception;
};
