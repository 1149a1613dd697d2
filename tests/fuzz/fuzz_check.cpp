// Arbitrary bytes as a script for the lint.
#include "check.h"
#include "fuzz_main.h"
#include "host/script_package.h"

void FuzzOne(const std::string& bytes) {
  tamblo::ScriptPackage pkg;
  pkg.SetText(tamblo::BuildPackageTrailer(bytes));
  const auto findings = tamblo::CheckPackage(pkg);
  for (const auto& f : findings) {
    if (f.line < 0 || f.line > pkg.Count()) abort();
  }
}
