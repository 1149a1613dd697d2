/*
 * Converts text between code page 936 and UTF-8, and checks whether bytes are well formed in
 * either. The conversions share one pair of lookup tables, while the validity scans work on the
 * bytes alone. The loops pass over ASCII in runs, then take one character or faulty byte at a
 * time. Going to UTF-8, bytes without a character are replaced; going to code page 936, the first
 * character that cannot be converted stops the work.
 */
#include "encoding.h"

#include <memory>

namespace tamblo {

namespace {

// Both directions as flat tables, built once from the platform's own code
// page 936 (about 22,000 characters): a table lookup per character keeps a
// 200 MB script inside a second, where a converter call per line did not.
struct GbkTables {
  // The trailing () zeroes the array, so an entry that is not filled reads as 0, meaning no
  // character.
  std::unique_ptr<uint16_t[]> toUnicode{new uint16_t[65536]()};
  std::unique_ptr<uint16_t[]> fromUnicode{new uint16_t[65536]()};
  GbkTables() {
    FillGbkToUnicode(toUnicode.get());
    // Walked from the top down, so that where two codes give one character
    // the lower code is the one written back.
    for (uint32_t code = 65535; code >= 0x80; --code) {
      const uint16_t cp = toUnicode[code];
      if (cp >= 0x80) fromUnicode[cp] = static_cast<uint16_t>(code);
    }
  }
};

const GbkTables& Tables() {
  // Built on the first call and then shared; C++ makes this initialization happen once even with
  // several threads.
  static const GbkTables tables;
  return tables;
}

// Writes at most three bytes, enough because callers pass 16-bit table values or U+FFFD. U+4E2D
// becomes E4 B8 AD.
void AppendCodePoint(uint32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | cp >> 6);
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | cp >> 12);
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The well-formed UTF-8 sequence at `i`: its length and code point, or 0
// when the byte there starts none.
size_t DecodeUtf8(std::string_view text, size_t i, uint32_t& cp) {
  const auto c = static_cast<unsigned char>(text[i]);
  size_t len;
  uint32_t min;
  if (c < 0x80) {
    cp = c;
    return 1;
  } else if (c >= 0xC2 && c <= 0xDF) {
    len = 2, cp = c & 0x1F, min = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3, cp = c & 0x0F, min = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4, cp = c & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (i + len > text.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    const auto d = static_cast<unsigned char>(text[i + k]);
    if ((d & 0xC0) != 0x80) return 0;
    cp = cp << 6 | (d & 0x3F);
  }
  // Rejects overlong forms (E0 80 80 decodes to 0, below 0x800), surrogates (ED A0 80 is U+D800)
  // and values past U+10FFFF (F4 90 80 80).
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

// Bytes below 0x80 from `i` on, eight at a time.
size_t AsciiRun(std::string_view text, size_t i) {
  const size_t n = text.size();
  while (i + 8 <= n) {
    uint64_t w;
    __builtin_memcpy(&w, text.data() + i, 8);
    // The mask tests the top bit of all eight bytes; the byte loop below then finds exactly where
    // the run ends.
    if (w & 0x8080808080808080ull) break;
    i += 8;
  }
  while (i < n && static_cast<unsigned char>(text[i]) < 0x80) ++i;
  return i;
}

}  // namespace

void AppendGbkAsUtf8(std::string_view gbk, std::string& out) {
  const uint16_t* table = Tables().toUnicode.get();
  size_t i = 0;
  const size_t n = gbk.size();
  while (i < n) {
    const size_t run = AsciiRun(gbk, i);
    out.append(gbk.data() + i, run - i);
    i = run;
    if (i >= n) break;
    const auto c = static_cast<unsigned char>(gbk[i]);
    uint16_t cp = 0;
    size_t len = 1;
    if (i + 1 < n && c >= 0x81 && c <= 0xFE) {
      cp = table[c << 8 | static_cast<unsigned char>(gbk[i + 1])];
      if (cp != 0) len = 2;
    }
    // When the pair has no entry, only the first byte is consumed and the second is read again as
    // a new start, so an ASCII byte after a stray lead survives.
    if (cp == 0) cp = table[c];
    AppendCodePoint(cp != 0 ? cp : 0xFFFD, out);
    i += len;
  }
}

std::string GbkToUtf8(std::string_view gbk) {
  std::string out;
  // Two bytes usually become three, hence half as much again; this is only a first reservation and
  // the string can still grow.
  out.reserve(gbk.size() + gbk.size() / 2);
  AppendGbkAsUtf8(gbk, out);
  return out;
}

// On failure `out` keeps what was converted before the bad character; on success `badOffset` is
// not set.
bool AppendUtf8AsGbk(std::string_view utf8, std::string& out, size_t& badOffset) {
  const uint16_t* table = Tables().fromUnicode.get();
  size_t i = 0;
  const size_t n = utf8.size();
  while (i < n) {
    const size_t run = AsciiRun(utf8, i);
    out.append(utf8.data() + i, run - i);
    i = run;
    if (i >= n) break;
    uint32_t cp;
    const size_t len = DecodeUtf8(utf8, i, cp);
    // The length is tested first because `cp` may be unset when decoding fails. Characters above
    // U+FFFF lie outside the table and count as unconvertible.
    const uint16_t code = len != 0 && cp <= 0xFFFF ? table[cp] : 0;
    if (code == 0) {
      badOffset = i;
      return false;
    }
    if (code > 0xFF) out += static_cast<char>(code >> 8);
    out += static_cast<char>(code & 0xFF);
    i += len;
  }
  return true;
}

bool Utf8ToGbk(std::string_view utf8, std::string& out, size_t& badOffset) {
  out.clear();
  return AppendUtf8AsGbk(utf8, out, badOffset);
}

Utf8Scan ScanUtf8(std::string_view text) {
  Utf8Scan scan;
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    i = AsciiRun(text, i);
    if (i >= n) break;
    uint32_t cp;
    const size_t len = DecodeUtf8(text, i, cp);
    if (len == 0) {
      // Advancing one byte means a broken sequence can count more than once: E4 B8 41 gives two
      // bad bytes, with firstBad at the E4.
      if (scan.badSequences++ == 0) scan.firstBad = i;
      ++i;
    } else {
      ++scan.multiByteCharacters;
      i += len;
    }
  }
  return scan;
}

bool IsValidUtf8(std::string_view text) { return ScanUtf8(text).Valid(); }

// Tests byte ranges only, not the table, so a pair that passes may still have no character. The
// offset returned is the lead byte's even when the trail is at fault: 41 81 20 gives 1.
size_t FirstInvalidGbk(std::string_view text) {
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    i = AsciiRun(text, i);
    if (i >= n) break;
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == 0x80) {  // the euro sign
      ++i;
      continue;
    }
    if (c == 0xFF || i + 1 >= n) return i;
    const auto d = static_cast<unsigned char>(text[i + 1]);
    if (d < 0x40 || d == 0x7F || d == 0xFF) return i;
    i += 2;
  }
  return std::string_view::npos;
}

}  // namespace tamblo
