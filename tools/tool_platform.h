// What the tools need from the operating system beyond standard C++.
#pragma once

#include <string>

namespace tamblo {

// Writes `bytes` to a new temporary file and returns its path. Throws ToolError.
std::string WriteTempFile(const std::string& bytes);

}  // namespace tamblo
