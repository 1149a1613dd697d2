// Arbitrary bytes as a script for the lint.
#include <algorithm>
#include <cstdlib>

#include "check.h"
#include "fuzz_main.h"
#include "script/script_package.h"

void FuzzOne(const std::string& bytes) {
  tamblo::ScriptPackage pkg;
  pkg.SetText(tamblo::BuildPackageTrailer(bytes));
  const auto findings = tamblo::CheckPackage(pkg);
  // Findings name lines of the package; the header and the name line exist
  // for the lint even when the package is shorter.
  for (const auto& f : findings) {
    if (f.line < 0 || f.line > std::max(pkg.Count(), 2)) abort();
  }
}
