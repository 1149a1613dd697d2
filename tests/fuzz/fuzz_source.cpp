// Arbitrary bytes as a script file, read in each encoding: a reading either
// fails with a message or gives a package text whose every line ends in
// CR LF and holds no zero byte, the same whole as in pieces; the in-place
// reading gives the same package line for line, or leaves the bytes as
// they were.
#include <cstdlib>

#include "fuzz_main.h"
#include "tools/input/script_source.h"
#include "tools/input/subject.h"

void FuzzSetUp() {}

void FuzzOne(const std::string& bytes) {
  using tamblo::SourceEncoding;
  for (SourceEncoding encoding : {SourceEncoding::Auto, SourceEncoding::Utf8, SourceEncoding::Gbk}) {
    std::string inPlace = bytes;
    tamblo::Subject fast;
    const bool read = tamblo::ReadUtf8InPlace(inPlace, encoding, fast);
    if (!read && inPlace != bytes) abort();
    tamblo::ScriptText whole;
    try {
      whole = tamblo::ScriptTextFromSource("f", bytes, encoding);
    } catch (const tamblo::ToolError&) {
      if (read) abort();
      continue;
    }
    if (read) {
      std::string text = whole.text;
      tamblo::AppendPackageLength(text);
      tamblo::ScriptPackage reference;
      reference.TakeText(std::move(text));
      if (fast.readAs != whole.readAs || fast.package.Count() != reference.Count()) abort();
      for (int i = 0; i < reference.Count(); ++i) {
        if (fast.package.Line(i) != reference.Line(i) || fast.package.RawLineLength(i) != reference.RawLineLength(i))
          abort();
      }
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
