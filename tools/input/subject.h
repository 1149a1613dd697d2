// What the tools read: a packaged runner or a plain script file, as the
// package the runner would see.
#pragma once

#include <string>

#include "script/package_end.h"
#include "script/script_package.h"
#include "script_source.h"

namespace tamblo {

struct Subject {
  std::string path;
  bool packaged = false;
  std::string readAs;     // how the file was read, for the user (UTF-8)
  std::string text;       // with keepText only: the package text as written (code page 936)
  std::string file;       // with keepText, of a packaged program only: the file's bytes as read
  ScriptPackage package;  // as the runner reads it
  PackageEnd end;         // of a packaged program only: where its trailer ends, and its certificate table
};

// Throws ToolError with a message naming the file. The package text is held
// once (the file's own bytes are let go before the package is built), and
// a second time only with `keepText`.
Subject LoadSubject(const std::string& path, SourceEncoding encoding, bool keepText = false);

// LoadSubject's reading of a script file that is UTF-8 throughout (the
// commonest input): `bytes`, the file's contents, are converted and split
// in their own buffer, which becomes the package text, in two passes in all
// and with no second copy of the text. False, with `bytes` untouched, for
// any other file (code page 936, broken UTF-8, a character without a code
// page 936 form, a zero byte, nothing but a BOM): ScriptTextFromSource
// reads those, and its reading is the one this agrees with, line for line.
// `lineBreaks` is LineBreaks(bytes) when the caller has counted them
// already (npos: counted here), to size the list of lines.
bool ReadUtf8InPlace(std::string& bytes, SourceEncoding encoding, Subject& subject,
                     size_t lineBreaks = std::string::npos);

// The 4 length bytes of the package trailer that follow a package text of
// `textSize` bytes, and the same appended to a package text.
std::string PackageLengthBytes(size_t textSize);
void AppendPackageLength(std::string& text);

}  // namespace tamblo
