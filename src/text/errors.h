// The runner's error kinds. A run has one catch point (its error path);
// every error raised while a run executes derives from ScriptError.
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

// A shell object cannot be created ("OLE error %.8x" when the system has no text).
class ShellObjectError : public ScriptError {
 public:
  using ScriptError::ScriptError;
};

// Too many nested runs (sub-scripts calling themselves, start hotkey pressed
// again and again): the run takes the error path instead of exhausting the stack.
class NestingError : public ScriptError {
 public:
  using ScriptError::ScriptError;
};

// Ends every level of a run after its clean-up; the host discards it.
class SilentAbort : public ScriptError {
 public:
  SilentAbort() : ScriptError("Operation aborted") {}
};

}  // namespace tamblo
