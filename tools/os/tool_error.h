// The tools' words for their users and the error that carries them. Every
// part of the tools throws ToolError, from the file helpers up, so it sits
// below them all.
#pragma once

#include <stdexcept>
#include <string>

namespace tamblo {

// The tools' own words for the terminal are UTF-8, written as u8 literals;
// plain literals are code page 936, the bytes of scripts.
inline std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// A bad input for a tool: the message (UTF-8) names the file, and the line
// and column where known.
class ToolError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace tamblo
