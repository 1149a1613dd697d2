// Arbitrary bytes as a packaged file: the PE headers and a certificate
// table before the trailer, the trailer, the lines, the sections.
#include <cstdlib>
#include <memory>

#include "fuzz_main.h"
#include "host/package_file.h"
#include "platform/sim/sim_desktop.h"
#include "script/package_end.h"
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
  // The package end found in memory (the tools' reading) lies inside the
  // file, a sound table reaches its end, and the runner's reading through
  // the file calls takes the package the same rule names.
  const tamblo::PackageEnd end = tamblo::FindPackageEnd(bytes);
  if (end.end > bytes.size()) abort();
  if (end.table == tamblo::CertificateTable::Sound && end.tableOffset + end.tableSize != bytes.size()) abort();
  tamblo::ScriptPackage expected;
  if (end.end >= 4) {
    char length[4];
    bytes.copy(length, 4, end.end - 4);
    const int32_t n = tamblo::PackageLengthOf(length);
    if (n > 0 && static_cast<uint64_t>(n) <= end.end)
      expected.SetText(std::string_view(bytes).substr(end.end - static_cast<uint64_t>(n), static_cast<size_t>(n)));
  }
  if (expected.Count() != pkg.Count()) abort();
  for (int i = 0; i < pkg.Count(); ++i) {
    if (expected.RawLineLength(i) != pkg.RawLineLength(i) || expected.Line(i) != pkg.Line(i)) abort();
  }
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
