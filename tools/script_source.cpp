/*
 * Reads and writes whole files in memory and turns a script file into package text.
 * ScriptTextFromSource settles the encoding once for the entire file, then converts it line by
 * line, so a failure can name the line and column. Failures here are thrown as ToolError, and no
 * state is kept between calls.
 */
#include "script_source.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "encoding.h"

namespace tamblo {

std::string ReadWholeFile(const std::string& path) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) throw ToolError(path + ": cannot open: " + strerror(errno));
  std::string out;
  char buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
  // fread returns 0 at the end of the file and on an error alike, so the stream is asked which it
  // was before it is closed.
  bool failed = ferror(f) != 0;
  fclose(f);
  if (failed) throw ToolError(path + ": read error");
  return out;
}

void WriteFileAtomically(const std::string& path, const std::string& bytes) {
  // The temporary name sits in the target's folder, which keeps the rename within one file system.
  const std::string temp = path + ".tmp-tamblo";
  FILE* f = fopen(temp.c_str(), "wb");
  if (!f) throw ToolError(path + ": cannot write: " + strerror(errno));
  bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose writes out what is still buffered, so a full disk may show only here. It stands first
  // in the condition so that the file is closed even after a short write.
  ok = fclose(f) == 0 && ok;
  if (!ok) {
    remove(temp.c_str());
    throw ToolError(path + ": write error");
  }
#ifdef _WIN32
  // On Windows rename does not replace an existing file, so the old one has to go first.
  remove(path.c_str());
#endif
  if (rename(temp.c_str(), path.c_str()) != 0) {
    // Saved because the remove that follows may change errno.
    int e = errno;
    remove(temp.c_str());
    throw ToolError(path + ": cannot rename into place: " + strerror(e));
  }
}

bool IsExecutable(const std::string& bytes) { return bytes.size() >= 64 && bytes[0] == 'M' && bytes[1] == 'Z'; }

bool CarriesPackage(const std::string& bytes) {
  if (!IsExecutable(bytes) || bytes.size() < 4) return false;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + bytes.size() - 4);
  // The last four bytes are a little-endian signed length: 10 00 00 00 reads as 16. A package must
  // be longer than those four bytes and fit in the file, which also rules out negative values.
  const int32_t n =
      static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24);
  return n > 4 && static_cast<size_t>(n) <= bytes.size();
}

namespace {

// Offset of the first byte that cannot start or continue a code page 936
// character, or npos.
size_t FirstInvalidGbk(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) continue;
    if (c == 0x80) continue;  // the euro sign
    if (c == 0xFF) return i;
    if (i + 1 >= text.size()) return i;
    const auto d = static_cast<unsigned char>(text[i + 1]);
    // A bad second byte is reported at its lead byte, where the character starts: for 41 81 30 the
    // result is 1.
    if (d < 0x40 || d == 0x7F || d == 0xFF) return i;
    ++i;
  }
  return std::string_view::npos;
}

// Line and column count from 1: offset 4 in "ab", LF, "cd" gives 2:2.
std::string Position(const std::string& path, std::string_view text, size_t offset) {
  int line = 1, column = 1;
  for (size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      ++column;
    }
  }
  return path + ":" + std::to_string(line) + ":" + std::to_string(column);
}

}  // namespace

std::string ScriptTextFromSource(const std::string& path, const std::string& bytes) {
  std::string_view text = bytes;
  bool utf8 = false;
  if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    // The BOM is dropped before anything is counted, so it shifts no column and does not reach the
    // package.
    text.remove_prefix(3);
    utf8 = true;
    if (!IsValidUtf8(text)) {
      size_t bad = 0;
      while (bad < text.size() && IsValidUtf8(text.substr(0, bad + 1))) ++bad;
      // The prefix check stops inside a sequence that a later byte completes; step back to its start.
      size_t start = bad;
      while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
      throw ToolError(Position(path, text, start) + ": invalid UTF-8 (the file starts with a UTF-8 BOM)");
    }
  } else {
    // UTF-8 is tried first because its bytes can also pass the looser pair test: C3 A9 is valid as
    // either. Plain ASCII counts as UTF-8.
    utf8 = IsValidUtf8(text);
    if (!utf8) {
      const size_t bad = FirstInvalidGbk(text);
      if (bad != std::string_view::npos)
        throw ToolError(Position(path, text, bad) + ": neither UTF-8 nor code page 936 text");
    }
  }
  std::string out;
  size_t lineStart = 0;
  int lineNumber = 1;
  auto takeLine = [&](std::string_view line) {
    if (utf8) {
      std::string converted;
      size_t bad = 0;
      if (!Utf8ToGbk(line, converted, bad)) {
        // Column in characters, counted from 1.
        size_t column = 1;
        for (size_t i = 0; i < bad; ++i) {
          if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) ++column;
        }
        throw ToolError(path + ":" + std::to_string(lineNumber) + ":" + std::to_string(column) +
                        ": character has no code page 936 form");
      }
      out += converted;
    } else {
      out.append(line.data(), line.size());
    }
    out += "\r\n";
    ++lineNumber;
  };
  // Searching single bytes works in both encodings, since no later byte of a multi-byte character
  // can equal CR or LF.
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c != '\r' && c != '\n') continue;
    takeLine(text.substr(lineStart, i - lineStart));
    // CR LF is one break, while a lone CR or LF is a break of its own.
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    lineStart = i + 1;
  }
  // A last line without a break still gets its CR LF; a file that ends in a break gains no extra
  // empty line.
  if (lineStart < text.size()) takeLine(text.substr(lineStart));
  return out;
}

}  // namespace tamblo
