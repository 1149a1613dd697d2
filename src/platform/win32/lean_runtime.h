// The runner's own forms of the C++ library's error helpers (see lean_runtime.cpp).
#pragma once

#include <cstdarg>
#include <cstddef>
#include <exception>

namespace tamblo {

// A library error (length, range, logic) raised by std::string or std::vector.
class LibraryError : public std::exception {
 public:
  explicit LibraryError(const char* message);
  LibraryError(const char* format, va_list args);
  const char* what() const noexcept override { return text_; }

 private:
  char text_[256];
};

// Writes the library's message format (%s, %zu and %% only) into out, cut
// to size - 1 bytes and always terminated; returns the bytes written.
size_t FormatLibraryMessageV(char* out, size_t size, const char* format, va_list args);
size_t FormatLibraryMessage(char* out, size_t size, const char* format, ...);

}  // namespace tamblo
