/*
 * Reads and writes protocol messages on C streams, taking header lines until a blank one and then
 * exactly the announced number of body bytes. ReadMessage consumes an oversized body before
 * refusing it, so that the next call starts at the following header. Nothing is kept between calls
 * except the position of the stream.
 */
#include "transport.h"

#include <cctype>
#include <cstdlib>

namespace tamblo {

namespace {

// One header line without its CR LF; false at the end of the stream. A
// line longer than any real header is cut, the rest read and dropped.
bool ReadHeaderLine(std::FILE* in, std::string& line) {
  constexpr size_t kMaxHeaderLine = 4096;
  line.clear();
  for (;;) {
    const int c = std::fgetc(in);
    if (c == EOF) return false;
    if (c == '\n') break;
    if (line.size() < kMaxHeaderLine) line += static_cast<char>(c);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

}  // namespace

ReadResult ReadMessage(std::FILE* in, std::string& body, std::string& problem) {
  std::string line;
  // -1 means that no Content-Length was seen, -2 that the last one seen could not be used; the two
  // give different problem texts.
  long long length = -1;
  bool any = false;
  for (;;) {
    if (!ReadHeaderLine(in, line)) return ReadResult::End;
    if (line.empty()) {
      if (!any) continue;  // blank lines between messages
      break;
    }
    any = true;
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    if (!SameLetters(std::string_view(line).substr(0, colon), "Content-Length")) continue;
    const std::string value = line.substr(colon + 1);
    char* end = nullptr;
    const long long n = std::strtoll(value.c_str(), &end, 10);
    while (end && (*end == ' ' || *end == '\t')) ++end;
    // For "Content-Length: 12" the value is " 12" and gives 12, while "12x" stops at the x and
    // gives -2. A blank value would pass as 0 without the last test. When the header is repeated,
    // the last one counts.
    length = (end && *end == '\0' && n >= 0 && value.find_first_not_of(" \t") != std::string::npos) ? n : -2;
  }
  if (length < 0) {
    problem = length == -1 ? "the header has no Content-Length" : "the Content-Length is not a number";
    return ReadResult::Bad;
  }
  const auto size = static_cast<unsigned long long>(length);
  if (size > kMaxMessageBytes) {
    char skip[65536];
    for (unsigned long long left = size; left > 0;) {
      const size_t n = std::fread(skip, 1, left < sizeof skip ? static_cast<size_t>(left) : sizeof skip, in);
      if (n == 0) return ReadResult::End;
      left -= n;
    }
    problem = "the message is larger than " + std::to_string(kMaxMessageBytes >> 20) + " MiB";
    return ReadResult::Bad;
  }
  body.resize(static_cast<size_t>(size));
  // A length of 0 is a valid message with an empty body; a short read ends the session like a
  // closed stream.
  if (size > 0 && std::fread(body.data(), 1, body.size(), in) != body.size()) return ReadResult::End;
  return ReadResult::Message;
}

bool WriteMessage(std::FILE* out, std::string_view body) {
  const std::string header = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  return std::fwrite(header.data(), 1, header.size(), out) == header.size() &&
         std::fwrite(body.data(), 1, body.size(), out) == body.size() && std::fflush(out) == 0;
}

}  // namespace tamblo
