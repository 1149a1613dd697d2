// The tools' operating-system pieces on Windows: code page 936 conversions
// and temporary files.
#include <windows.h>

#include <cstdio>

#include "encoding.h"
#include "script_source.h"
#include "tool_platform.h"

namespace tamblo {

namespace {

constexpr UINT kGbk = 936;

// Converts in two passes, the first measuring the result. ok separates a failed conversion from
// empty input, which returns early because MultiByteToWideChar rejects a length of 0.
std::wstring Widen(UINT codePage, std::string_view text, DWORD flags, bool& ok) {
  ok = true;
  if (text.empty()) return {};
  const int n = MultiByteToWideChar(codePage, flags, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (n <= 0) {
    ok = false;
    return {};
  }
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(codePage, flags, text.data(), static_cast<int>(text.size()), &wide[0], n);
  return wide;
}

}  // namespace

std::string GbkToUtf8(std::string_view gbk) {
  bool ok;
  const std::wstring wide = Widen(kGbk, gbk, 0, ok);
  // Empty or unconvertible input comes back unchanged.
  if (wide.empty()) return std::string(gbk);
  const int n =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), &out[0], n, nullptr, nullptr);
  return out;
}

bool Utf8ToGbk(std::string_view utf8, std::string& out, size_t& badOffset) {
  out.clear();
  if (!IsValidUtf8(utf8)) {
    badOffset = 0;
    while (badOffset < utf8.size() && IsValidUtf8(utf8.substr(0, badOffset + 1))) ++badOffset;
    return false;
  }
  // Character by character, so that the first one without a form is found.
  size_t i = 0;
  while (i < utf8.size()) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    // The text has passed IsValidUtf8, so the lead byte alone gives the length.
    const size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
    bool ok;
    const std::wstring wide = Widen(CP_UTF8, utf8.substr(i, len), MB_ERR_INVALID_CHARS, ok);
    BOOL usedDefault = FALSE;
    char buffer[8];
    // Without the flag, a character missing from code page 936 could turn into a similar one
    // unnoticed. usedDefault reports the replacement character instead: for "ab😀" the result is
    // false with badOffset 2, and out holds "ab".
    const int n = ok ? WideCharToMultiByte(kGbk, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()),
                                           buffer, sizeof buffer, nullptr, &usedDefault)
                     : 0;
    if (n <= 0 || usedDefault) {
      badOffset = i;
      return false;
    }
    out.append(buffer, static_cast<size_t>(n));
    i += len;
  }
  return true;
}

std::string WriteTempFile(const std::string& bytes) {
  char dir[MAX_PATH + 1], path[MAX_PATH + 1];
  // With 0 as its number, GetTempFileNameA creates the file itself, which is why a failed write
  // has to remove it.
  if (!GetTempPathA(sizeof dir, dir) || !GetTempFileNameA(dir, "tbl", 0, path))
    throw ToolError("cannot create a temporary file");
  // Binary mode keeps each \n from becoming \r\n.
  FILE* f = fopen(path, "wb");
  const bool ok = f && fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (f) fclose(f);
  if (!ok) {
    remove(path);
    throw ToolError(std::string("cannot write the temporary file ") + path);
  }
  return path;
}

std::string ToolExecutablePath() {
  char path[MAX_PATH + 1];
  const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  // A result equal to the buffer size means the path was cut off.
  if (n == 0 || n >= sizeof path) return "";
  return std::string(path, n);
}

}  // namespace tamblo
