#include "encoding.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "tools/os/tool_platform.h"

namespace tamblo {

namespace {

// Both directions as flat tables, built once from the platform's own code
// page 936 (about 22,000 characters): a table lookup per character, never
// a converter call per line, keeps a large script's conversion near the
// price of reading it.
struct GbkTables {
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
  static const GbkTables tables;
  return tables;
}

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
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

// Bytes below 0x80 from `i` on, eight at a time.
size_t AsciiRun(std::string_view text, size_t i) {
  const size_t n = text.size();
  while (i + 8 <= n) {
    uint64_t w;
    __builtin_memcpy(&w, text.data() + i, 8);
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
    if (cp == 0) cp = table[c];
    AppendCodePoint(cp != 0 ? cp : 0xFFFD, out);
    i += len;
  }
}

std::string GbkToUtf8(std::string_view gbk) {
  std::string out;
  out.reserve(gbk.size() + gbk.size() / 2);
  AppendGbkAsUtf8(gbk, out);
  return out;
}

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

namespace {

// The zero bytes of x, eight at a time: a byte of x is zero exactly when the
// top bit of ~(((x & 0x7F..) + 0x7F..) | x | 0x7F..) is set in it.
inline size_t ZeroBytes(uint64_t x) {
  constexpr uint64_t low = 0x7F7F7F7F7F7F7F7Full;
  // One bit per zero byte, at 0x80; the multiply sums them into the top byte.
  const uint64_t marks = ~(((x & low) + low) | x | low) >> 7;
  return static_cast<size_t>((marks * 0x0101010101010101ull) >> 56);
}

// The CR and LF bytes of text, and (when `leads`) its bytes E0..EF.
size_t CountBreaks(std::string_view text, size_t* leads) {
  size_t breaks = 0, threes = 0, i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    uint64_t w;
    __builtin_memcpy(&w, text.data() + i, 8);
    breaks += ZeroBytes(w ^ 0x0A0A0A0A0A0A0A0Aull) + ZeroBytes(w ^ 0x0D0D0D0D0D0D0D0Dull);
    if (leads) threes += ZeroBytes((w ^ 0xE0E0E0E0E0E0E0E0ull) & 0xF0F0F0F0F0F0F0F0ull);
  }
  for (; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    breaks += c == '\n' || c == '\r';
    threes += (c & 0xF0) == 0xE0;
  }
  if (leads) *leads = threes;
  return breaks;
}

// Room for `bytes` more, written through a pointer.
char* Grow(std::string& out, size_t bytes, size_t& base) {
  base = out.size();
  out.resize(base + bytes);
  return out.data() + base;
}

}  // namespace

// Every unit read writes at most its own size, but for a CR or LF read
// alone (two bytes written) and a three-byte character (two written). A
// byte past the point where the conversion stops adds 1 + [CR or LF] -
// [E0..EF] >= 0, so the bound holds there too.
size_t Utf8LinesToGbkBound(std::string_view utf8) {
  size_t leads = 0;
  const size_t breaks = CountBreaks(utf8, &leads);
  return utf8.size() + breaks - leads + 2;
}

namespace {

// True when none of the 8 bytes is above 0x7F or at most 0x0D (CR and LF are 0x0D and 0x0A).
inline bool PlainWord(uint64_t w) { return ((w | (w - 0x0E0E0E0E0E0E0E0Eull)) & 0x8080808080808080ull) == 0; }

// Copies the words of 8 plain bytes from p[i] on to o, moving both past
// them; stops before the first word that is not plain or not whole.
template <typename Out>
inline void CopyPlainWords(const unsigned char* p, size_t n, size_t& i, Out*& o) {
  while (i + 8 <= n) {
    uint64_t w;
    __builtin_memcpy(&w, p + i, 8);
    if (!PlainWord(w)) break;
    __builtin_memcpy(o, &w, 8);
    o += 8;
    i += 8;
  }
}

}  // namespace

bool Utf8LinesToGbk(std::string_view text, std::string& out, size_t& at, bool& malformed, size_t& multiByte) {
  const uint16_t* table = Tables().fromUnicode.get();
  size_t base;
  // No byte read writes more than two, so a slice of pack's (about a
  // megabyte) takes twice its size without the count of Utf8LinesToGbkBound,
  // which was a tenth of pack's time; a whole file takes the exact bound.
  constexpr size_t kCountAbove = 4 << 20;
  const size_t room = text.size() <= kCountAbove ? 2 * text.size() + 2 : Utf8LinesToGbkBound(text);
  char* const start = Grow(out, room, base);
  char* o = start;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  size_t i = 0;
  const auto fail = [&](bool bad) {
    at = i;
    malformed = bad;
    out.resize(base + static_cast<size_t>(o - start));
    return false;
  };
  while (i < n) {
    CopyPlainWords(p, n, i, o);
    if (i >= n) break;
    const unsigned char c = p[i];
    if (c < 0x80) {
      if (c == '\r' || c == '\n') {
        *o++ = '\r';
        *o++ = '\n';
        i += c == '\r' && i + 1 < n && p[i + 1] == '\n' ? 2 : 1;
      } else {
        *o++ = static_cast<char>(c);
        ++i;
      }
      continue;
    }
    uint32_t cp;
    size_t len;
    if ((c & 0xF0) == 0xE0 && i + 2 < n && (p[i + 1] & 0xC0) == 0x80 && (p[i + 2] & 0xC0) == 0x80) {
      // The common case of Chinese text, decoded in place.
      cp = (c & 0x0Fu) << 12 | (p[i + 1] & 0x3Fu) << 6 | (p[i + 2] & 0x3Fu);
      len = cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF) ? 3 : 0;
    } else {
      len = DecodeUtf8(text, i, cp);
    }
    if (len == 0) return fail(true);
    const uint16_t code = cp <= 0xFFFF ? table[cp] : 0;
    if (code == 0) return fail(false);
    if (code > 0xFF) *o++ = static_cast<char>(code >> 8);
    *o++ = static_cast<char>(code & 0xFF);
    ++multiByte;
    i += len;
  }
  out.resize(base + static_cast<size_t>(o - start));
  return true;
}

namespace {

// The well-formed character at p[i] of an n-byte text: its length, or 0.
inline size_t DecodeAt(const unsigned char* p, size_t i, size_t n, uint32_t& cp) {
  const unsigned char c = p[i];
  if ((c & 0xF0) == 0xE0 && i + 2 < n && (p[i + 1] & 0xC0) == 0x80 && (p[i + 2] & 0xC0) == 0x80) {
    // The common case of Chinese text, decoded in place.
    cp = (c & 0x0Fu) << 12 | (p[i + 1] & 0x3Fu) << 6 | (p[i + 2] & 0x3Fu);
    return cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF) ? 3 : 0;
  }
  return DecodeUtf8(std::string_view(reinterpret_cast<const char*>(p), n), i, cp);
}

}  // namespace

size_t LineBreaks(std::string_view text) {
  // Every LF, and every CR whose next byte is no LF, with the next byte of
  // each read from the load one further on. GCC's vectors: 16 bytes
  // compared at once where the target has SIMD, a loop of words where it has
  // not. A lane counts to at most 255 before the lanes are summed.
  typedef unsigned char Lanes __attribute__((vector_size(16)));
  const char* p = text.data();
  const size_t n = text.size();
  size_t i = 0, count = 0;
  while (i + 17 <= n) {
    Lanes sum = {};
    for (int k = 0; k < 255 && i + 17 <= n; ++k, i += 16) {
      Lanes v, next;
      __builtin_memcpy(&v, p + i, 16);
      __builtin_memcpy(&next, p + i + 1, 16);
      sum -= reinterpret_cast<Lanes>((v == '\n') | ((v == '\r') & (next != '\n')));
    }
    for (int lane = 0; lane < 16; ++lane) count += sum[lane];
  }
  for (; i < n; ++i) count += p[i] == '\n' || (p[i] == '\r' && (i + 1 == n || p[i + 1] != '\n'));
  return count;
}

InPlaceConversion Utf8ToGbkInPlace(char* buffer, size_t from, size_t n, std::vector<ScriptPackage::LineSpan>& lines) {
  const uint16_t* table = Tables().fromUnicode.get();
  auto* const base = reinterpret_cast<unsigned char*>(buffer);
  const unsigned char* const p = base + from;
  unsigned char* o = base;
  size_t i = 0, lineStart = 0;
  InPlaceConversion r;
  const auto endLine = [&]() __attribute__((always_inline)) {
    const auto end = static_cast<size_t>(o - base);
    lines.push_back({static_cast<uint32_t>(lineStart), static_cast<uint32_t>(end - lineStart)});
    r.lineBytes += end - lineStart;
  };
  while (i < n) {
    // Each word is read before it is written: the output is at or behind it.
    CopyPlainWords(p, n, i, o);
    if (i >= n) break;
    const unsigned char c = p[i];
    if (c < 0x80) {
      if (c == '\r' || c == '\n') {
        endLine();
        const bool pair = c == '\r' && i + 1 < n && p[i + 1] == '\n';
        *o++ = c;
        if (pair) *o++ = '\n';
        i += pair ? 2 : 1;
        lineStart = static_cast<size_t>(o - base);
        continue;
      }
      if (c == 0) break;
      *o++ = c;
      ++i;
      continue;
    }
    // A run of characters of more than one byte, before the next word is tried.
    bool stopped = false;
    do {
      uint32_t cp;
      const size_t len = DecodeAt(p, i, n, cp);
      const uint16_t code = len != 0 && cp <= 0xFFFF ? table[cp] : 0;
      if (code == 0) {
        stopped = true;
        break;
      }
      if (code > 0xFF) *o++ = static_cast<unsigned char>(code >> 8);
      *o++ = static_cast<unsigned char>(code & 0xFF);
      ++r.multiByte;
      i += len;
    } while (i < n && p[i] >= 0x80);
    if (stopped) break;
  }
  r.size = static_cast<size_t>(o - base);
  r.converted = i >= n;
  r.at = i;
  // The last piece is a line only when it is not empty.
  if (r.converted && r.size > lineStart) endLine();
  return r;
}

void RestoreUtf8Prefix(char* buffer, size_t from, const InPlaceConversion& stopped) {
  // Put back piece by piece from the end, so that a large prefix needs no
  // second copy: a piece's UTF-8 bytes begin at or after its code page
  // 936 bytes (no character shrinks that way), so writing them overwrites
  // nothing not yet read. The pieces begin at characters, found forward as
  // AppendGbkAsUtf8 reads them.
  constexpr size_t kPiece = 64 << 10;
  const uint16_t* table = Tables().toUnicode.get();
  const std::string_view gbk(buffer, stopped.size);
  const auto* p = reinterpret_cast<const unsigned char*>(gbk.data());
  std::vector<size_t> starts{0};
  for (size_t i = 0; i < gbk.size();) {
    if (i - starts.back() >= kPiece) starts.push_back(i);
    const unsigned char c = p[i];
    i += c >= 0x81 && c <= 0xFE && i + 1 < gbk.size() && table[c << 8 | p[i + 1]] != 0 ? 2 : 1;
  }
  size_t end = from + stopped.at;
  std::string piece;
  for (size_t k = starts.size(); k-- > 0;) {
    const size_t first = starts[k], last = k + 1 < starts.size() ? starts[k + 1] : gbk.size();
    piece.clear();
    AppendGbkAsUtf8(gbk.substr(first, last - first), piece);
    end -= piece.size();
    memcpy(buffer + end, piece.data(), piece.size());
  }
}

void GbkLines(std::string_view text, std::string& out) {
  size_t base;
  char* const start = Grow(out, text.size() + CountBreaks(text, nullptr) + 2, base);
  char* o = start;
  const char* p = text.data();
  const size_t n = text.size();
  // The next CR and the next LF, each looked for again only once passed, so
  // that the copy stays one pass whichever break the file uses.
  const auto next = [&](char c, size_t from) {
    const void* hit = memchr(p + from, c, n - from);
    return hit ? static_cast<size_t>(static_cast<const char*>(hit) - p) : n;
  };
  size_t i = 0, nextCr = next('\r', 0), nextLf = next('\n', 0);
  for (;;) {
    const size_t end = std::min(nextCr, nextLf);
    memcpy(o, p + i, end - i);
    o += end - i;
    if (end >= n) break;
    *o++ = '\r';
    *o++ = '\n';
    i = end + (p[end] == '\r' && end + 1 < n && p[end + 1] == '\n' ? 2 : 1);
    if (nextCr < i) nextCr = next('\r', i);
    if (nextLf < i) nextLf = next('\n', i);
  }
  out.resize(base + static_cast<size_t>(o - start));
}

Utf8Scan ScanUtf8(std::string_view text) {
  Utf8Scan scan;
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    i = AsciiRun(text, i);
    if (i >= n) break;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data()) + i;
    if ((p[0] & 0xF0) == 0xE0 && i + 2 < n && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80) {
      // The common case of Chinese text, checked in place.
      const uint32_t cp = (p[0] & 0x0Fu) << 12 | (p[1] & 0x3Fu) << 6;
      if (cp >= 0x800 && (cp < 0xD800 || cp > 0xDFC0)) {
        ++scan.multiByteCharacters;
        i += 3;
        continue;
      }
    }
    uint32_t cp;
    const size_t len = DecodeUtf8(text, i, cp);
    if (len == 0) {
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

std::string JsonQuoted(std::string_view utf8) {
  std::string out = "\"";
  for (unsigned char c : utf8) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      static const char kHex[] = "0123456789abcdef";
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string_view WholeGbkCharacters(std::string_view gbk) {
  size_t i = 0;
  while (i < gbk.size()) {
    const auto byte = static_cast<unsigned char>(gbk[i]);
    const size_t width = byte >= 0x81 && byte <= 0xFE ? 2 : 1;
    if (i + width > gbk.size()) break;
    i += width;
  }
  return gbk.substr(0, i);
}

}  // namespace tamblo
