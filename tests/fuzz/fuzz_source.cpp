// Arbitrary bytes as a script file, read in each encoding: a reading either
// fails with a message or gives a package text whose every line ends in
// CR LF and holds no zero byte, the same whole as in pieces.
#include <cstdlib>

#include "fuzz_main.h"
#include "script_source.h"

void FuzzOne(const std::string& bytes) {
  using tamblo::SourceEncoding;
  for (SourceEncoding encoding : {SourceEncoding::Auto, SourceEncoding::Utf8, SourceEncoding::Gbk}) {
    tamblo::ScriptText whole;
    try {
      whole = tamblo::ScriptTextFromSource("f", bytes, encoding);
    } catch (const tamblo::ToolError&) {
      continue;
    }
    const std::string& t = whole.text;
    if (t.size() < 2 || t.compare(t.size() - 2, 2, "\r\n") != 0 || whole.readAs.empty()) abort();
    for (size_t i = 0; i < t.size(); ++i) {
      if (t[i] == '\0') abort();
      if (t[i] == '\r' && (i + 1 >= t.size() || t[i + 1] != '\n')) abort();
      if (t[i] == '\n' && (i == 0 || t[i - 1] != '\r')) abort();
    }
    std::string joined;
    size_t size = 0;
    tamblo::ScriptTextFromSource(
        "f", bytes, encoding, [&](std::string_view piece) { joined.append(piece); }, &size);
    if (joined != t || size != t.size()) abort();
  }
}
