/*
 * Holds an editor's UTF-8 text with the byte offset at which each line starts, and builds the code
 * page 936 package from it on demand. SetText and Replace both end in FindLines, which finds the
 * starts again and marks the package stale, and the next call of Package converts the text anew.
 * Columns pass between the encodings by walking a line in both at once, one character a step,
 * which works only while each character of the text stands for exactly one in the package. Line
 * returns a view into the text, so it must not be kept across an edit.
 */
#include "document.h"

#include <algorithm>

#include "tools/input/encoding.h"

namespace tamblo {

// Looks at the lead byte alone: 0x80 to 0xC1 and 0xF5 upwards start no character and count as 1.
// The bytes that should follow may be missing, so callers clamp the length to what is left of the
// line.
size_t Utf8Length(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
  if (lead >= 0xC2) return 2;
  return 1;
}

namespace {

// The UTF-16 code units of a character of `bytes` UTF-8 bytes.
int Utf16Units(size_t bytes) { return bytes == 4 ? 2 : 1; }

// The code page 936 bytes a package character starting with `lead` takes.
size_t PackageCharLength(unsigned char lead) { return lead >= 0x81 && lead <= 0xFE ? 2 : 1; }

}  // namespace

void Document::SetText(std::string utf8) {
  text_ = std::move(utf8);
  FindLines();
}

// There is at least one line, even in an empty text, and a break at the very end opens an empty
// last line. CR LF is stepped over as one break: "a\r\nb" gives the starts 0 and 3.
void Document::FindLines() {
  starts_.assign(1, 0);
  for (size_t i = 0; i < text_.size(); ++i) {
    if (text_[i] == '\r') {
      if (i + 1 < text_.size() && text_[i + 1] == '\n') ++i;
      starts_.push_back(i + 1);
    } else if (text_[i] == '\n') {
      starts_.push_back(i + 1);
    }
  }
  packageMade_ = false;
}

std::string_view Document::Line(int line) const {
  if (line < 0 || line >= LineCount()) return {};
  const size_t from = starts_[static_cast<size_t>(line)];
  size_t to = line + 1 < LineCount() ? starts_[static_cast<size_t>(line) + 1] : text_.size();
  if (to - from >= 2 && text_[to - 2] == '\r' && text_[to - 1] == '\n') {
    to -= 2;
  } else if (to > from && (text_[to - 1] == '\r' || text_[to - 1] == '\n')) {
    --to;
  }
  return std::string_view(text_).substr(from, to - from);
}

int Document::LineOfOffset(size_t offset) const {
  return static_cast<int>(std::upper_bound(starts_.begin(), starts_.end(), offset) - starts_.begin()) - 1;
}

int Document::Units(int line, size_t bytes, PositionUnit unit) const {
  const std::string_view text = Line(line);
  bytes = std::min(bytes, text.size());
  if (unit == PositionUnit::Utf8) return static_cast<int>(bytes);
  int units = 0;
  for (size_t i = 0; i < bytes;) {
    const size_t n = Utf8Length(static_cast<unsigned char>(text[i]));
    units += Utf16Units(n);
    i += n;
  }
  return units;
}

size_t Document::Utf8Column(int line, int units, PositionUnit unit) const {
  const std::string_view text = Line(line);
  if (units <= 0) return 0;
  if (unit == PositionUnit::Utf8) {
    // A byte count that falls inside a character is taken to its start.
    size_t at = std::min(static_cast<size_t>(units), text.size());
    while (at > 0 && at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
    return at;
  }
  size_t i = 0;
  int seen = 0;
  while (i < text.size()) {
    const size_t n = std::min(Utf8Length(static_cast<unsigned char>(text[i])), text.size() - i);
    // A count that ends between the two halves of a surrogate pair falls back to the character's
    // start: before a 4-byte character, units 1 gives 0 + 2 > 1 and column 0.
    if (seen + Utf16Units(n) > units) break;
    seen += Utf16Units(n);
    i += n;
  }
  return i;
}

size_t Document::Offset(TextPosition p, PositionUnit unit) const {
  if (p.line < 0) return 0;
  if (p.line >= LineCount()) return text_.size();
  return starts_[static_cast<size_t>(p.line)] + Utf8Column(p.line, p.character, unit);
}

void Document::Replace(TextPosition start, TextPosition end, std::string_view utf8, PositionUnit unit) {
  // Both offsets are needed before the text changes, because they are read from starts_, which is
  // out of date until FindLines runs.
  size_t from = Offset(start, unit), to = Offset(end, unit);
  if (to < from) std::swap(from, to);
  text_.replace(from, to - from, utf8);
  FindLines();
}

const ScriptPackage& Document::Package() const {
  if (packageMade_) return package_;
  std::string gbk;
  gbk.reserve(text_.size() + static_cast<size_t>(LineCount()) * 2);
  size_t at = 0, multiByte = 0;
  bool malformed = false;
  if (text_.find('\0') == std::string::npos && Utf8LinesToGbk(text_, gbk, at, malformed, multiByte)) {
    package_.TakeText(std::move(gbk));
  } else {
    // Character by character: each one that has no code page 936 form
    // keeps its place as a question mark.
    gbk.clear();
    std::string one;
    for (int line = 0; line < LineCount(); ++line) {
      const std::string_view text = Line(line);
      for (size_t i = 0; i < text.size();) {
        const size_t n = std::min(Utf8Length(static_cast<unsigned char>(text[i])), text.size() - i);
        size_t bad;
        // What is left with a length of one after this test is a zero byte, a stray byte or a
        // cut-off lead byte, and becomes "?".
        if (n == 1 && text[i] != '\0' && static_cast<unsigned char>(text[i]) < 0x80) {
          gbk += text[i];
        } else if (n == 1 || !Utf8ToGbk(text.substr(i, n), one, bad)) {
          gbk += '?';
        } else {
          gbk += one;
        }
        i += n;
      }
      // The break is written as CR LF whatever it was in the text, so line numbers agree between
      // both forms.
      gbk += "\r\n";
    }
    package_.TakeText(std::move(gbk));
  }
  // Set last, so that an exception during the conversion leaves the package marked as not made.
  packageMade_ = true;
  return package_;
}

int Document::UnitsOfPackageColumn(int line, size_t packageBytes, PositionUnit unit) const {
  const std::string_view gbk = Package().Line(line), text = Line(line);
  size_t g = 0, u = 0;
  // A column inside a double-byte character rounds up to its end: in "中a", package byte 1 moves g
  // to 2 and u to 3, which is one UTF-16 unit.
  while (g < packageBytes && g < gbk.size() && u < text.size()) {
    g += PackageCharLength(static_cast<unsigned char>(gbk[g]));
    u += std::min(Utf8Length(static_cast<unsigned char>(text[u])), text.size() - u);
  }
  return Units(line, u, unit);
}

size_t Document::PackageColumn(int line, int units, PositionUnit unit) const {
  const std::string_view gbk = Package().Line(line), text = Line(line);
  const size_t want = Utf8Column(line, units, unit);
  size_t g = 0, u = 0;
  while (u < want && g < gbk.size() && u < text.size()) {
    g += PackageCharLength(static_cast<unsigned char>(gbk[g]));
    u += std::min(Utf8Length(static_cast<unsigned char>(text[u])), text.size() - u);
  }
  // A lone lead byte at the end of the line would carry g one past it.
  return std::min(g, gbk.size());
}

}  // namespace tamblo
