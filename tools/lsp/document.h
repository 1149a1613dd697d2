// An open document of the language server: its text as the editor holds it
// (UTF-8, as the protocol sends it), the same text as the package the
// runner would read (code page 936), and the conversions of positions
// between the editor's units and the package's bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "script/script_package.h"

namespace tamblo {

// How a client counts the characters of a line: UTF-16 code units (the
// protocol's default) or UTF-8 bytes (when the client offers it).
enum class PositionUnit { Utf16, Utf8 };

struct TextPosition {
  int line = 0;
  int character = 0;
};

class Document {
 public:
  void SetText(std::string utf8);
  // Replaces the text between two positions (clamped to the text, in
  // order) with `utf8`.
  void Replace(TextPosition start, TextPosition end, std::string_view utf8, PositionUnit unit);

  const std::string& Text() const { return text_; }
  // Lines as the package splits them: at CR LF, lone CR and lone LF.
  int LineCount() const { return static_cast<int>(starts_.size()); }
  std::string_view Line(int line) const;  // without its break; empty past the end
  // The line that holds byte `offset` of the text (the last line past its end).
  int LineOfOffset(size_t offset) const;

  // The byte offset in the text of a position, clamped: a line past the
  // last is the end of the text, a character past the line's end is its end.
  size_t Offset(TextPosition p, PositionUnit unit) const;
  // The characters in `unit` of the first `bytes` UTF-8 bytes of a line.
  int Units(int line, size_t bytes, PositionUnit unit) const;
  // The UTF-8 bytes of the first `units` of a line (clamped to the line).
  size_t Utf8Column(int line, int units, PositionUnit unit) const;
  // The editor's characters of the line's length.
  int LineUnits(int line, PositionUnit unit) const { return Units(line, Line(line).size(), unit); }

  // The package the runner would read from this text, made when first asked
  // after a change. A character without a code page 936 form (and a zero
  // byte, which would end the package) reads as one "?", so that every line
  // keeps its characters one for one.
  const ScriptPackage& Package() const;
  // Conversions between the editor's units and the package line's bytes.
  int UnitsOfPackageColumn(int line, size_t packageBytes, PositionUnit unit) const;
  size_t PackageColumn(int line, int units, PositionUnit unit) const;

 private:
  void FindLines();
  std::string text_;
  std::vector<size_t> starts_;  // first byte of each line
  mutable bool packageMade_ = false;
  mutable ScriptPackage package_;
};

// The bytes of one UTF-8 character starting with `lead` (1 for a byte that
// starts none, so that a walk always advances).
size_t Utf8Length(unsigned char lead);

}  // namespace tamblo
