// The protocol's framing on a byte stream: a header of "Name: value" lines,
// each ended by CR LF, an empty line, then Content-Length bytes of JSON.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace tamblo {

// The largest message body the server reads: a 10 MB document sent as JSON
// with every character escaped stays below it. A larger one is skipped
// unread, so that an endless or mistaken length cannot fill memory.
inline constexpr size_t kMaxMessageBytes = size_t{64} << 20;

enum class ReadResult {
  Message,  // `body` holds one message
  Bad,      // a header without a usable Content-Length, or a body too large; `problem` says which
  End,      // the stream ended (between messages or inside one)
};

ReadResult ReadMessage(std::FILE* in, std::string& body, std::string& problem);
// False when the stream refused the bytes.
bool WriteMessage(std::FILE* out, std::string_view body);

}  // namespace tamblo
