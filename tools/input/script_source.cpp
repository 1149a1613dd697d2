#include "script_source.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "encoding.h"
#include "script/package_end.h"

namespace tamblo {

size_t CheckLineCount(const std::string& path, std::string_view bytes) {
  const size_t breaks = LineBreaks(bytes);
  if (breaks > kMaxScriptLines)
    throw ToolError(path + U8(u8"：行数太多（最多读 ") + std::to_string(kMaxScriptLines) + U8(u8" 行）"));
  return breaks;
}

bool IsExecutable(std::string_view bytes) { return bytes.size() >= 64 && bytes[0] == 'M' && bytes[1] == 'Z'; }

bool CarriesPackage(std::string_view bytes) {
  if (!IsExecutable(bytes)) return false;
  const uint64_t end = FindPackageEnd(bytes).end;
  if (end < 4) return false;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + end - 4);
  const int32_t n =
      static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24);
  return n > 4 && static_cast<uint64_t>(n) <= end;
}

bool ParseEncoding(std::string_view name, SourceEncoding& encoding) {
  std::string lower(name);
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (lower == "utf-8" || lower == "utf8") {
    encoding = SourceEncoding::Utf8;
  } else if (lower == "gbk" || lower == "cp936" || lower == "936") {
    encoding = SourceEncoding::Gbk;
  } else if (lower == "auto") {
    encoding = SourceEncoding::Auto;
  } else {
    return false;
  }
  return true;
}

namespace {

// "PATH:LINE:COLUMN" of a byte offset: lines broken as the package breaks
// them (CR LF, lone CR, lone LF), columns counted in characters from 1.
std::string Position(const std::string& path, std::string_view text, size_t offset, bool utf8) {
  size_t line = 1, lineStart = 0;
  for (size_t i = 0; i < offset; ++i) {
    const char c = text[i];
    if (c != '\r' && c != '\n') continue;
    if (c == '\r' && i + 1 < offset && text[i + 1] == '\n') ++i;
    ++line;
    lineStart = i + 1;
  }
  size_t column = 1;
  for (size_t i = lineStart; i < offset; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (utf8) {
      if ((c & 0xC0) != 0x80) ++column;
    } else {
      ++column;
      if (c >= 0x81 && c <= 0xFE && i + 1 < offset) ++i;
    }
  }
  return path + ":" + std::to_string(line) + ":" + std::to_string(column);
}

std::string Hex(unsigned char c) {
  char buffer[8];
  snprintf(buffer, sizeof buffer, "0x%02X", c);
  return buffer;
}

}  // namespace

std::string Utf8Reading(SourceEncoding encoding, bool bom, size_t multiByte) {
  return encoding == SourceEncoding::Utf8 ? U8(u8"UTF-8，由 --encoding 指定")
         : bom                            ? U8(u8"UTF-8，带 BOM")
         : multiByte == 0                 ? U8(u8"ASCII")
                                          : U8(u8"UTF-8");
}

ScriptText ScriptTextFromSource(const std::string& path, std::string_view bytes, SourceEncoding encoding,
                                const std::function<void(std::string_view)>& sink, size_t* textSize,
                                const std::function<void()>& restart) {
  ScriptText result;
  std::string_view text = bytes;
  const bool bom = encoding != SourceEncoding::Gbk && text.size() >= 3 && text.compare(0, 3, kUtf8Bom) == 0;
  if (bom) text.remove_prefix(3);
  if (text.empty()) throw ToolError(path + U8(u8"：空脚本"));
  if (const void* zero = memchr(text.data(), 0, text.size())) {
    const bool utf8 = encoding == SourceEncoding::Utf8 || (encoding == SourceEncoding::Auto && IsValidUtf8(text));
    throw ToolError(Position(path, text, static_cast<size_t>(static_cast<const char*>(zero) - text.data()), utf8) +
                    U8(u8"：含零字节，脚本包会在那里截断"));
  }
  std::string& out = result.text;
  // Room for the converted text, its last break and the 4 length bytes: the
  // file's bytes are held beside it, so this is the reading's peak.
  if (!sink)
    out.reserve((encoding == SourceEncoding::Gbk ? text.size() + text.size() / 8 : Utf8LinesToGbkBound(text)) + 64);
  size_t made = 0;
  // The text in slices that end after an LF (a CR LF pair is never cut),
  // each converted in one pass and, with a sink, handed on at once.
  const auto slices = [&](auto convert) {
    constexpr size_t kSlice = 1 << 20;
    for (size_t start = 0; start < text.size();) {
      size_t end = text.size();
      if (sink && text.size() - start > kSlice) {
        const void* lf = memchr(text.data() + start + kSlice, '\n', text.size() - start - kSlice);
        if (lf) end = static_cast<size_t>(static_cast<const char*>(lf) - text.data()) + 1;
      }
      if (!convert(start, text.substr(start, end - start))) return false;
      if (sink) {
        made += out.size();
        sink(out);
        out.clear();
      }
      start = end;
    }
    return true;
  };
  const auto finish = [&] {
    // The last line has its break too.
    if (text.back() != '\r' && text.back() != '\n') {
      if (sink) {
        sink("\r\n");
        made += 2;
      } else {
        out += "\r\n";
      }
    }
    if (textSize) *textSize = sink ? made : out.size();
  };
  if (encoding != SourceEncoding::Gbk) {
    // Converted at once, in the one pass that also validates; only a file
    // that is not all well-formed UTF-8 is looked at again, to decide.
    size_t at = 0, multiByte = 0;
    bool malformed = false;
    // Pieces handed on cannot be taken back without a restart, so a sink
    // without one has the reading settled first.
    const bool wellFormed = !sink || restart || ScanUtf8(text).Valid();
    const bool converted = wellFormed && slices([&](size_t start, std::string_view slice) {
                             if (Utf8LinesToGbk(slice, out, at, malformed, multiByte)) return true;
                             at += start;
                             return false;
                           });
    if (converted) {
      result.readAs = Utf8Reading(encoding, bom, multiByte);
      finish();
      return result;
    }
    out.clear();
    // A character without a code page 936 form is that error only in a file
    // that is UTF-8 throughout; one that is not may still be code page 936.
    const Utf8Scan scan = ScanUtf8(text);
    if (wellFormed && !malformed && scan.Valid())
      throw ToolError(Position(path, text, at, true) + U8(u8"：这个字符在代码页 936 里没有"));
    if (encoding == SourceEncoding::Utf8 || bom ||
        (scan.multiByteCharacters > 0 && scan.multiByteCharacters >= scan.badSequences)) {
      const std::string why = encoding == SourceEncoding::Utf8 ? U8(u8"（由 --encoding 指定）")
                              : bom                            ? U8(u8"（文件以 UTF-8 BOM 开头）")
                                    : U8(u8"（其余部分是 UTF-8；若文件确是代码页 936，请加 --encoding gbk）");
      throw ToolError(Position(path, text, scan.firstBad, true) + U8(u8"：无效的 UTF-8 字节 ") +
                      Hex(static_cast<unsigned char>(text[scan.firstBad])) + U8(u8"，共 ") +
                      std::to_string(scan.badSequences) + U8(u8" 处") + why);
    }
  }
  const size_t bad = FirstInvalidGbk(text);
  if (bad != std::string_view::npos)
    throw ToolError(Position(path, text, bad, false) + U8(u8"：不是有效的代码页 936 字节 ") +
                    Hex(static_cast<unsigned char>(text[bad])) +
                    (encoding == SourceEncoding::Gbk ? std::string() : U8(u8"（也不是 UTF-8）")));
  result.readAs = encoding == SourceEncoding::Gbk ? U8(u8"代码页 936，由 --encoding 指定") : U8(u8"代码页 936");
  if (made > 0) {
    // Only a sink with a restart has had pieces of a UTF-8 reading.
    restart();
    made = 0;
  }
  slices([&](size_t, std::string_view slice) {
    GbkLines(slice, out);
    return true;
  });
  finish();
  return result;
}

}  // namespace tamblo
