// Conversions at the tools' edge: script text is code page 936, terminals
// and many editors use UTF-8. Every operation here is one pass over its input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tamblo {

// Code page 936 bytes as UTF-8; a byte sequence that is no character becomes U+FFFD.
std::string GbkToUtf8(std::string_view gbk);
void AppendGbkAsUtf8(std::string_view gbk, std::string& out);

// UTF-8 as code page 936. False when a character has no code page 936 form
// (or the UTF-8 is malformed); `badOffset` is then its byte offset. The
// Append form adds to `out`; the other replaces it.
bool Utf8ToGbk(std::string_view utf8, std::string& out, size_t& badOffset);
bool AppendUtf8AsGbk(std::string_view utf8, std::string& out, size_t& badOffset);

// A script's text with every line break (CR LF, lone CR, lone LF) written as
// CR LF, appended to `out` in one pass: UTF-8 converted to code page 936, or
// code page 936 copied. The UTF-8 form stops at the first byte that starts no
// well-formed character (`malformed`) or the first character without a code
// page 936 form; `at` is then its offset. `multiByte` counts the characters
// of more than one byte.
bool Utf8LinesToGbk(std::string_view utf8, std::string& out, size_t& at, bool& malformed, size_t& multiByte);
void GbkLines(std::string_view gbk, std::string& out);
// The most bytes Utf8LinesToGbk appends for `utf8`: one more for each CR
// and LF, one fewer for each lead byte of a three-byte character (its code
// page 936 form has two), plus 2. For Chinese text about 0.75 times the
// file, where the room for every break doubled is more than the file.
size_t Utf8LinesToGbkBound(std::string_view utf8);

// One pass of UTF-8 validation: the first bad byte, how many bad sequences
// and how many well-formed characters of more than one byte the text holds.
// A bad sequence is counted once and the scan goes on at its next byte.
struct Utf8Scan {
  size_t firstBad = std::string_view::npos;
  size_t badSequences = 0;
  size_t multiByteCharacters = 0;
  bool Valid() const { return badSequences == 0; }
};
Utf8Scan ScanUtf8(std::string_view text);
bool IsValidUtf8(std::string_view text);

// Offset of the first byte that cannot start or end a code page 936
// character, or npos.
size_t FirstInvalidGbk(std::string_view text);

// Filled by the platform: table[lead * 256 + trail] is the code point of the
// two-byte code page 936 character, table[b] that of a byte above 0x7F that
// stands alone (the euro sign 0x80), 0 where there is none.
void FillGbkToUnicode(uint16_t* table);

// UTF-8 text as a JSON string literal, quotes included.
std::string JsonQuoted(std::string_view utf8);

}  // namespace tamblo
