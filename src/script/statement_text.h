// Statement text: byte strings in code page 936 with 1-based byte positions.
// Every operation here is defined for every input; only the number
// conversions fail (with ConversionError).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace tamblo {

using Text = std::string_view;

// Delimiters and marks as code page 936 bytes.
inline constexpr Text kLabelEndMark = "\xA1\xF6";   // ■
inline constexpr Text kWeekdayMark = "\xC6\xDA";    // 期
inline constexpr Text kLabelLineMark = "\xA3\xBA";  // ：
inline constexpr Text kCommentMark = "//";

// The three primitives every rule is written in (P, R and Sub in the
// inherited rules).
// P: position of the first occurrence of c in s; 0 when absent, when s or c
// is empty, or when c is longer than s.
int PositionOf(Text s, Text c);
// R: position of c in the byte-reversed s, L - (last position of c) + 1, or 0.
int PositionFromEnd(Text s, char c);
// Sub: bytes of s from position i (below 1 counts as 1), at most n of them.
Text Substring(Text s, int i, int n);
// s without the bytes 00..20 at both ends.
inline Text Trimmed(Text s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= 0x20) ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= 0x20) --e;
  return s.substr(b, e - b);
}

// memcmp(a, b, n) == 0 in overlapping words, without a call: the lint
// and the section index compare every line of a script with a keyword or
// a line of a few dozen bytes, too short for a library call to pay off.
inline bool SameBytes(const char* a, const char* b, size_t n) {
  const auto word = [](const char* p, auto w) {
    std::memcpy(&w, p, sizeof w);  // one unaligned load
    return w;
  };
  if (n < 8) {
    if (n >= 4)
      return word(a, uint32_t{}) == word(b, uint32_t{}) && word(a + n - 4, uint32_t{}) == word(b + n - 4, uint32_t{});
    for (size_t i = 0; i < n; ++i) {
      if (a[i] != b[i]) return false;
    }
    return true;
  }
  for (size_t i = 0; i + 8 < n; i += 8) {
    if (word(a + i, uint64_t{}) != word(b + i, uint64_t{})) return false;
  }
  return word(a + n - 8, uint64_t{}) == word(b + n - 8, uint64_t{});
}

// Keyword tests.
inline bool PrefixTest(Text line, Text keyword) {
  if (line.size() < keyword.size()) return false;
  // The first two bytes decide most tests; they are compared before the rest.
  if (keyword.size() >= 2 && (line[0] != keyword[0] || line[1] != keyword[1])) return false;
  return SameBytes(line.data(), keyword.data(), keyword.size());
}
inline bool EqualityTest(Text line, Text keyword) { return line == keyword; }
inline bool ContainsTest(Text line, Text keyword) { return PositionOf(line, keyword) != 0; }
bool SuffixTest(Text line, int statementEnd, Text keyword);

// Position of the last byte of the statement's own text (before a label suffix).
int StatementEnd(Text line);

// Extraction operations; the results are views into the line.
Text SquareText(Text line);       // first "[" .. last "]"
Text ParenText(Text line);        // first "(" .. last ")"
Text AngleText(Text line);        // first "<" .. last ">"
Text BraceText(Text line);        // first "{" .. last "}"
Text AngleParenText(Text line);   // first ">" .. first "("
Text LabelText(Text line);        // first "^" .. first "■"
Text WeekdayText(Text line);      // first "期" .. first "("
Text CaretSquareText(Text line);  // last "]" .. last "^"

// Leading blanks (byte 20), one optional sign, then decimal digits or a
// hexadecimal number introduced by "$", "x", "X", "0x" or "0X". Hexadecimal
// is a two's-complement pattern of at most 8 (16) significant digits.
int32_t TextToInteger(Text t);
int64_t TextToInteger64(Text t);

// Non-throwing forms: false when the text does not convert.
bool TryTextToInteger(Text t, int32_t& value);
bool TryTextToInteger64(Text t, int64_t& value);

struct PointValue {
  int32_t x;
  int32_t y;
};
// "X" x "Y" y: the first byte is skipped unread; the split is at the first "Y".
PointValue SplitPointText(Text t);

}  // namespace tamblo
