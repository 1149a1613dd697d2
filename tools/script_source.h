// Reading what a script author hands the tools: a packaged runner or a
// plain script file in code page 936 or UTF-8.
#pragma once

#include <stdexcept>
#include <string>

namespace tamblo {

// A bad input for a tool: the message names the file (and line, where known).
class ToolError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::string ReadWholeFile(const std::string& path);                           // throws ToolError
void WriteFileAtomically(const std::string& path, const std::string& bytes);  // temp file + rename

// True when the bytes are an executable ("MZ") whose trailer names a package.
bool CarriesPackage(const std::string& bytes);
bool IsExecutable(const std::string& bytes);

// The package text (code page 936, every line ended by CR LF) of a plain
// script file: a UTF-8 file (with or without BOM) is converted, any other is
// taken as code page 936. Throws ToolError naming line and column of a
// character that has no code page 936 form.
std::string ScriptTextFromSource(const std::string& path, const std::string& bytes);

}  // namespace tamblo
