// Conversions at the tools' edge: script text is code page 936, terminals
// and many editors use UTF-8. Every operation here is one pass over its input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "script/script_package.h"

namespace tamblo {

// Code page 936 bytes as UTF-8; a byte sequence that is no character becomes U+FFFD.
std::string GbkToUtf8(std::string_view gbk);
void AppendGbkAsUtf8(std::string_view gbk, std::string& out);

// UTF-8 as code page 936. False when a character has no code page 936 form
// (or the UTF-8 is malformed); `badOffset` is then its byte offset. The
// Append form adds to `out`; the other replaces it.
bool Utf8ToGbk(std::string_view utf8, std::string& out, size_t& badOffset);

// The longest start of code page 936 text that ends at a character
// boundary: a lone first byte of a two-byte character at the end dropped.
// Script text cut where the runner cuts it (at a "]" that is the second
// byte of 沒) may end so; quoted in a message, that byte would take the
// message's next byte as its second and garble the rest.
std::string_view WholeGbkCharacters(std::string_view gbk);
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

// The line breaks of `text` as the package split finds them: a CR LF pair,
// a lone CR and a lone LF count one each.
size_t LineBreaks(std::string_view text);

// The in-place reading of a UTF-8 script, in one pass: the `n` bytes at
// `buffer + from` are converted to code page 936 at `buffer` itself (no
// character grows, so the output never overtakes the input), the break
// bytes kept as they are, and each line's span (offset from `buffer`,
// length without its break) is appended to `lines`, as ScriptPackage's
// split finds them. It stops at the first byte that is zero or not part of
// a well-formed character with a code page 936 form: `converted` is then
// false, `at` that byte's offset in the input and `size` the bytes written
// before it, which RestoreUtf8Prefix turns back into the input's bytes.
struct InPlaceConversion {
  bool converted = false;
  size_t size = 0;       // bytes written at `buffer`
  size_t at = 0;         // where it stopped, when not converted
  size_t lineBytes = 0;  // the lines' bytes, breaks not counted
  size_t multiByte = 0;  // characters of more than one byte
};
InPlaceConversion Utf8ToGbkInPlace(char* buffer, size_t from, size_t n, std::vector<ScriptPackage::LineSpan>& lines);
// Undoes a stopped conversion: the `at` bytes at `buffer + from` are the
// input's again (the `from` bytes before them are the caller's to put
// back). Every character converted came from one well-formed UTF-8
// sequence, and its code page 936 form maps back to that character. Holds
// a few hundred kilobytes more while it works, whatever the prefix.
void RestoreUtf8Prefix(char* buffer, size_t from, const InPlaceConversion& stopped);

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

// UTF-8 text as a JSON string literal, quotes included.
std::string JsonQuoted(std::string_view utf8);

}  // namespace tamblo
