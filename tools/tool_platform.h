// What the tools need from the operating system beyond standard C++.
#pragma once

#include <string>

namespace tamblo {

// Writes `bytes` to a new temporary file and returns its path. Throws ToolError.
std::string WriteTempFile(const std::string& bytes);

}  // namespace tamblo

namespace tamblo {

// The full path of the running tool's own executable, or "" when the system
// does not say.
std::string ToolExecutablePath();

}  // namespace tamblo
