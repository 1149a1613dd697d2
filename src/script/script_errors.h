// The errors of the script model: conversions, list positions, the package
// file. A run has one catch point (its error path); every error raised while
// a run executes derives from ScriptError, and the layers above add their
// own kinds beside what throws them (ShellObjectError in sysops/files.h,
// NestingError and SilentAbort in interp/execute.h).
#pragma once

#include <exception>
#include <string>

namespace tamblo {

class ScriptError : public std::exception {
 public:
  explicit ScriptError(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& Message() const { return message_; }

 private:
  std::string message_;
};

// A text that does not convert to a number.
class ConversionError : public ScriptError {
 public:
  using ScriptError::ScriptError;
};

// Reading a position outside a section list: "List index out of bounds (%d)".
class ListIndexError : public ScriptError {
 public:
  explicit ListIndexError(long long index);
};

// The package file cannot be opened: "Cannot open file "%s". %s".
class FileOpenError : public ScriptError {
 public:
  using ScriptError::ScriptError;
};

}  // namespace tamblo
