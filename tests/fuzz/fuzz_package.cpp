// Arbitrary bytes as a packaged file: the trailer, the lines, the sections.
#include <cstdlib>
#include <unistd.h>

#include "fuzz_main.h"
#include "script/script_errors.h"
#include "script/script_package.h"
#include "script/statement_text.h"

void FuzzOne(const std::string& bytes) {
  char path[] = "/tmp/tamblo-fuzz-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return;
  if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    close(fd);
    unlink(path);
    return;
  }
  close(fd);
  tamblo::ScriptPackage pkg;
  tamblo::LoadScriptPackage(path, pkg);
  unlink(path);
  // Every line's trimmed text as a section name: the index must agree with the linear rule.
  for (int i = 0; i < pkg.Count() && i < 64; ++i) {
    const std::string name(pkg.Line(i));
    auto a = pkg.ExtractSection(name);
    auto b = pkg.ExtractSectionLinear(name);
    if (a.has_value() != b.has_value() || (a && (a->Lines() != b->Lines() || a->Origin() != b->Origin()))) abort();
    // Every label the section's lines carry: the index must give the last line, as the scan does.
    if (a && a->Count() <= 512) {
      for (const std::string& carrier : a->Lines()) {
        for (tamblo::Text label :
             {tamblo::Substring(carrier, 3, static_cast<int>(carrier.size())), tamblo::LabelText(carrier)}) {
          int expected = 0;
          for (int k = 0; k < a->Count(); ++k) {
            const tamblo::Text line = a->Lines()[static_cast<size_t>(k)];
            if (tamblo::PrefixTest(line, tamblo::kLabelLineMark) &&
                tamblo::Substring(line, 3, static_cast<int>(line.size())) == label)
              expected = k + 1;
            const tamblo::Text own = tamblo::LabelText(line);
            if (!own.empty() && own == label) expected = k + 1;
          }
          if (a->FindLabel(label) != expected) abort();
        }
      }
    }
  }
  (void)pkg.AuthorText();
  (void)pkg.UsageText();
}
