// Reading what a script author hands the tools: a packaged runner or a
// plain script file in code page 936 or UTF-8.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "tools/os/tool_error.h"

namespace tamblo {

// True when the bytes are an executable ("MZ") whose trailer names a
// package: the trailer that ends where FindPackageEnd says (before a signed
// file's certificate table).
bool CarriesPackage(std::string_view bytes);
bool IsExecutable(std::string_view bytes);

// The most lines a tool reads of one script or package: a real script has
// some hundreds, the largest benchmark script some millions. Each line costs
// the tools an index entry however short it is, so without a limit a file
// of bare line breaks would take gigabytes; at the limit a check holds a few
// hundred megabytes.
inline constexpr size_t kMaxScriptLines = size_t{1} << 24;
// Throws ToolError when `bytes` hold more than kMaxScriptLines lines;
// returns their line breaks (LineBreaks) otherwise.
size_t CheckLineCount(const std::string& path, std::string_view bytes);

// How a script file is read: decided from its bytes, or forced by
// --encoding utf-8 / --encoding gbk.
enum class SourceEncoding { Auto, Utf8, Gbk };
bool ParseEncoding(std::string_view name, SourceEncoding& encoding);

inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// How a file read as UTF-8 is named to the user: forced, with a BOM, ASCII
// (no character of more than one byte) or plain UTF-8.
std::string Utf8Reading(SourceEncoding encoding, bool bom, size_t multiByte);

struct ScriptText {
  std::string text;    // code page 936, every line ended by CR LF
  std::string readAs;  // how the file was read, for the user (UTF-8)
};

// The package text of a plain script file. With Auto, a file with a UTF-8
// BOM, or one that is valid UTF-8, is UTF-8 and converted. A file that holds
// more well-formed UTF-8 characters than bad bytes is broken UTF-8, an
// error: it is never re-read as code page 936, where a stray byte would
// pair up with its neighbour and garble the rest silently. Anything else is
// code page 936 and must be well-formed as such. Throws ToolError naming the
// line and column of the first bad byte, a character without a code page
// 936 form, or a zero byte (which would end the package there).
//
// With a `sink`, the text is handed to it in pieces of about a megabyte as
// it is made instead of being kept (ScriptText::text stays empty and
// `textSize` counts it), so that pack holds no second copy of a large script;
// a ToolError may then come after some pieces. Without a `restart`, the
// reading is settled by a scan of its own before the first piece. With one,
// the UTF-8 reading is tried at once, with no scan ahead:
// a file that turns out to be code page 936 calls `restart`, after which
// every piece handed on before is to be dropped, and then hands on its own.
ScriptText ScriptTextFromSource(const std::string& path, std::string_view bytes, SourceEncoding encoding,
                                const std::function<void(std::string_view)>& sink = nullptr, size_t* textSize = nullptr,
                                const std::function<void()>& restart = nullptr);

}  // namespace tamblo
