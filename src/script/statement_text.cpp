/*
 * Cuts pieces out of script statements by 1-based byte position and turns number text into
 * integers. The extraction functions work out a start and a length from PositionOf and
 * PositionFromEnd and pass them unchecked to Substring, which clamps them, so a missing delimiter
 * needs no branch of its own. What they return points into the caller's line, which must outlive
 * it. The integer conversions go through ParseInteger; the wrappers choose the width and whether
 * failure throws.
 */
#include "script/statement_text.h"

#include <cstring>

#include "script/script_errors.h"

namespace tamblo {

ListIndexError::ListIndexError(long long index)
    : ScriptError("List index out of bounds (" + std::to_string(index) + ")") {}

int PositionOf(Text s, Text c) {
  if (s.empty() || c.empty() || c.size() > s.size()) return 0;
  size_t at = s.find(c);
  return at == Text::npos ? 0 : static_cast<int>(at) + 1;
}

int PositionFromEnd(Text s, char c) {
  size_t at = s.rfind(c);
  if (at == Text::npos) return 0;
  return static_cast<int>(s.size() - at);  // L - (at + 1) + 1
}

Text Substring(Text s, int i, int n) {
  const int len = static_cast<int>(s.size());
  if (s.empty() || n < 0) return {};
  // Raising i does not shorten n: position -1 with n = 2 on "abc" gives "ab".
  if (i < 1) i = 1;
  if (i > len) return {};
  int avail = len - i + 1;
  if (n > avail) n = avail;
  return s.substr(static_cast<size_t>(i - 1), static_cast<size_t>(n));
}

bool SuffixTest(Text line, int statementEnd, Text keyword) {
  const int n = static_cast<int>(keyword.size());
  return Substring(line, statementEnd - n + 1, n) == keyword;
}

int StatementEnd(Text line) {
  const int len = static_cast<int>(line.size());
  if (PositionOf(line, kLabelEndMark) != 0 && PositionOf(line, "^") != 0) {
    // Three bytes go with the label, one for "^" and two for the end mark: "ab^cd■" has 7 bytes,
    // so 7 - 2 - 3 = 2. The count assumes that the mark ends the line.
    int end = len - static_cast<int>(LabelText(line).size()) - 3;
    return end < 0 ? 0 : end;
  }
  return len;
}

namespace {

// Text between the first `open` and the last `close`.
Text Between(Text line, char open, char close) {
  const int len = static_cast<int>(line.size());
  const int p = PositionOf(line, Text(&open, 1));
  // In "a[bc]" p is 2 and the close is 1 from the end: 5 - 1 - 2 = 2 bytes from position 3.
  // Without an open the text starts at byte 1; without a close it runs to the end.
  return Substring(line, p + 1, len - PositionFromEnd(line, close) - p);
}

}  // namespace

Text SquareText(Text line) { return Between(line, '[', ']'); }
Text ParenText(Text line) { return Between(line, '(', ')'); }
Text AngleText(Text line) { return Between(line, '<', '>'); }
Text BraceText(Text line) { return Between(line, '{', '}'); }

Text AngleParenText(Text line) {
  const int open = PositionOf(line, ">");
  return Substring(line, open + 1, PositionOf(line, "(") - open - 1);
}

Text LabelText(Text line) {
  const int open = PositionOf(line, "^");
  return Substring(line, open + 1, PositionOf(line, kLabelEndMark) - open - 1);
}

Text WeekdayText(Text line) {
  const int open = PositionOf(line, kWeekdayMark);
  return Substring(line, open + 2, PositionOf(line, "(") - open - 2);
}

Text CaretSquareText(Text line) {
  const int len = static_cast<int>(line.size());
  const int rb = PositionFromEnd(line, ']');
  // In "[a]bc^" rb is 4: start 6 - 4 + 2 = 4, length 4 - 1 - 1 = 2, which is "bc".
  return Substring(line, len - rb + 2, rb - PositionFromEnd(line, '^') - 1);
}

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Parses t as a `bits`-wide integer (32 or 64); the result is sign-extended
// into `out`. No allocation, no exception.
bool ParseInteger(Text t, int bits, int64_t& out) {
  size_t i = 0;
  const size_t n = t.size();
  // Up to nine decimal digits and nothing else fit either width and take
  // none of the rules below: most numbers of a script are such, so they
  // must not pay for the general rules.
  if (n - 1 < 9) {
    uint32_t plain = 0;
    size_t k = 0;
    for (; k < n; ++k) {
      const unsigned digit = static_cast<unsigned char>(t[k]) - unsigned{'0'};
      if (digit > 9) break;
      plain = plain * 10 + digit;
    }
    if (k == n) {
      out = plain;
      return true;
    }
  }
  while (i < n && t[i] == ' ') ++i;
  bool negative = false;
  if (i < n && (t[i] == '+' || t[i] == '-')) {
    negative = t[i] == '-';
    ++i;
  }
  // Blanks alone, a bare sign and the empty text end here; the empty one skips the short path
  // above because n - 1 wraps to a huge value.
  if (i >= n) return false;
  bool hex = false;
  if (t[i] == '$' || t[i] == 'x' || t[i] == 'X') {
    hex = true;
    ++i;
  } else if (t[i] == '0' && i + 1 < n && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  if (i >= n) return false;
  uint64_t value = 0;
  if (hex) {
    const int maxDigits = bits / 4;
    int significant = 0;
    for (; i < n; ++i) {
      int d = HexDigit(t[i]);
      if (d < 0) return false;
      // Leading zeros do not count, so ten digits such as "$0000000012" still fit 32 bits.
      if (significant > 0 || d != 0) ++significant;
      if (significant > maxDigits) return false;
      value = value * 16 + static_cast<uint64_t>(d);
    }
  } else {
    const uint64_t limit = negative ? (uint64_t{1} << (bits - 1)) : (uint64_t{1} << (bits - 1)) - 1;
    for (; i < n; ++i) {
      char c = t[i];
      if (c < '0' || c > '9') return false;
      uint64_t d = static_cast<uint64_t>(c - '0');
      // Tested before the multiplication so that value cannot overflow: at 32 bits 214748364 may
      // take a 7 but not an 8, unless the sign is minus.
      if (value > (limit - d) / 10) return false;
      value = value * 10 + d;
    }
  }
  if (negative) value = ~value + 1;  // two's-complement negation, wrapping
  if (bits == 32) {
    // "$FFFFFFFF" becomes -1 here but 4294967295 at 64 bits.
    out = static_cast<int32_t>(static_cast<uint32_t>(value));
  } else {
    out = static_cast<int64_t>(value);
  }
  return true;
}

[[noreturn]] void RaiseConversion(Text t) {
  throw ConversionError("'" + std::string(t) + "' is not a valid integer value");
}

}  // namespace

bool TryTextToInteger(Text t, int32_t& value) {
  int64_t v;
  if (!ParseInteger(t, 32, v)) return false;
  value = static_cast<int32_t>(v);
  return true;
}

bool TryTextToInteger64(Text t, int64_t& value) { return ParseInteger(t, 64, value); }

int32_t TextToInteger(Text t) {
  int32_t v;
  if (!TryTextToInteger(t, v)) RaiseConversion(t);
  return v;
}

int64_t TextToInteger64(Text t) {
  int64_t v;
  if (!TryTextToInteger64(t, v)) RaiseConversion(t);
  return v;
}

PointValue SplitPointText(Text t) {
  const int y = PositionOf(t, "Y");
  PointValue point;
  // "X10Y20" has y = 4: 2 bytes from position 2, then 2 from position 5. Without a "Y" the length
  // is -2, the text empty, and the conversion throws.
  point.x = TextToInteger(Substring(t, 2, y - 2));
  point.y = TextToInteger(Substring(t, y + 1, static_cast<int>(t.size()) - y));
  return point;
}

}  // namespace tamblo
