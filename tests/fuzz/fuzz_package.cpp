// Arbitrary bytes as a packaged file: the trailer, the lines, the sections.
#include <cstdlib>
#include <memory>

#include "fuzz_main.h"
#include "host/package_file.h"
#include "platform/sim/sim_desktop.h"
#include "script/script_errors.h"
#include "script/statement_text.h"

namespace {

// One desktop for every input: making one (its screen above all) costs far
// more than a load. A load leaves nothing of it that the next load reads: the
// file it opens must be closed again after every input, only the number of
// the next handle moves on, and each input puts its own bytes at the path
// before it is loaded.
std::unique_ptr<tamblo::SimDesktop> desktop;

}  // namespace

void FuzzSetUp() {
  desktop = std::make_unique<tamblo::SimDesktop>();
  desktop->SetLogging(false);
}

void FuzzOne(const std::string& bytes) {
  tamblo::SimDesktop& desk = *desktop;
  desk.AddFileWithBytes(desk.ExecutablePath(), bytes);
  tamblo::ScriptPackage pkg;
  tamblo::LoadScriptPackage(desk, desk.ExecutablePath(), pkg);
  if (desk.OpenFiles() != 0) abort();  // closed on every path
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
