// Small replacements for the C++ runtime pieces that cost the runner most of
// its size, linked into the runner in place of the library's own.
//
// The library's error helpers (std::__throw_length_error and the rest) live
// in one object that builds std::logic_error and friends on copy-on-write
// strings, which pulls a second std::string, std::random_device and the
// library's own std::string instantiation: about 85 KB. The verbose
// terminate handler writes to a console the runner does not have and pulls
// the demangler and a printf engine: about 70 KB more.
//
// The replacements keep what callers can see: allocation failures are still
// std::bad_alloc and std::bad_array_new_length, every other library error is
// a std::exception whose what() reads like the library's message, and
// std::terminate still ends the program. Nothing in the runner catches the
// narrower library types. Were one of the library's objects ever pulled in
// again, the link would fail on the duplicate definitions instead of mixing
// the two.
#include <cstdarg>
#include <cstdlib>
#include <exception>
#include <new>

#include <bits/functexcept.h>

#include "platform/win32/lean_runtime.h"

namespace tamblo {

LibraryError::LibraryError(const char* message) { FormatLibraryMessage(text_, sizeof text_, "%s", message); }

LibraryError::LibraryError(const char* format, va_list args) {
  FormatLibraryMessageV(text_, sizeof text_, format, args);
}

size_t FormatLibraryMessageV(char* out, size_t size, const char* format, va_list args) {
  if (size == 0) return 0;
  size_t n = 0;
  const auto put = [&](char c) {
    if (n + 1 < size) out[n++] = c;
  };
  for (const char* p = format; *p; ++p) {
    if (*p != '%') {
      put(*p);
      continue;
    }
    const char conversion = *++p;
    if (conversion == 's') {
      const char* s = va_arg(args, const char*);
      for (; s && *s; ++s) put(*s);
    } else if (conversion == 'z' && p[1] == 'u') {
      ++p;
      size_t value = va_arg(args, size_t);
      char digits[24];
      int count = 0;
      do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
      } while (value != 0);
      while (count > 0) put(digits[--count]);
    } else if (conversion == '%') {
      put('%');
    } else {
      // The library's messages use only %s, %zu and %%; anything else is kept as written.
      put('%');
      if (conversion == '\0') break;
      put(conversion);
    }
  }
  out[n] = '\0';
  return n;
}

size_t FormatLibraryMessage(char* out, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const size_t n = FormatLibraryMessageV(out, size, format, args);
  va_end(args);
  return n;
}

}  // namespace tamblo

namespace std {

void __throw_bad_alloc() { throw std::bad_alloc(); }
void __throw_bad_array_new_length() { throw std::bad_array_new_length(); }
void __throw_length_error(const char* message) { throw tamblo::LibraryError(message); }
void __throw_logic_error(const char* message) { throw tamblo::LibraryError(message); }
void __throw_out_of_range(const char* message) { throw tamblo::LibraryError(message); }
void __throw_invalid_argument(const char* message) { throw tamblo::LibraryError(message); }

void __throw_out_of_range_fmt(const char* format, ...) {
  va_list args;
  va_start(args, format);
  tamblo::LibraryError error(format, args);
  va_end(args);
  throw error;
}

}  // namespace std

namespace __gnu_cxx {

// No console to report to: end the program as the library's handler does after its report.
void __verbose_terminate_handler() { std::abort(); }

}  // namespace __gnu_cxx
