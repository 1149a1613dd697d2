// What the tools read: a packaged runner or a plain script file, as the
// package the runner would see.
#pragma once

#include <string>

#include "script/script_package.h"

namespace tamblo {

struct Subject {
  std::string path;
  bool packaged = false;
  std::string text;       // the package text as written (code page 936), without the length bytes
  ScriptPackage package;  // as the runner reads it
};

// Throws ToolError with a message naming the file.
Subject LoadSubject(const std::string& path);

}  // namespace tamblo
