// Conversions at the tools' edge: script text is code page 936, terminals
// and many editors use UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tamblo {

// Code page 936 bytes as UTF-8; a byte sequence that is no character becomes U+FFFD.
std::string GbkToUtf8(std::string_view gbk);

// UTF-8 as code page 936. False when a character has no code page 936 form
// (or the UTF-8 is malformed); `badOffset` is then its byte offset.
bool Utf8ToGbk(std::string_view utf8, std::string& out, size_t& badOffset);

bool IsValidUtf8(std::string_view text);

}  // namespace tamblo
