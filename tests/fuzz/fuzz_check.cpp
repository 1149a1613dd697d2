// Arbitrary bytes as a script for the lint.
#include <algorithm>
#include <cstdlib>

#include "tools/lint/check.h"
#include "fuzz_main.h"
#include "script/script_package.h"

void FuzzSetUp() {}

void FuzzOne(const std::string& bytes) {
  tamblo::ScriptPackage pkg;
  pkg.SetText(tamblo::BuildPackageTrailer(bytes));
  const auto findings = tamblo::CheckPackage(pkg);
  // Findings name lines of the package; the header and the name line exist
  // for the lint even when the package is shorter.
  for (const auto& f : findings) {
    if (f.line < 0 || f.line > std::max(pkg.Count(), 2)) abort();
    // The bytes a finding marks lie in its line.
    if (f.column >= 0 && (f.length <= 0 || static_cast<size_t>(f.column + f.length) > pkg.Line(f.line).size())) abort();
  }
  // A check in parts on threads finds the same, in the same order.
  const auto parts = tamblo::CheckPackage(pkg, 3);
  if (parts.size() != findings.size()) abort();
  for (size_t i = 0; i < parts.size(); ++i) {
    if (parts[i].line != findings[i].line || parts[i].code != findings[i].code ||
        parts[i].message != findings[i].message || parts[i].column != findings[i].column ||
        parts[i].length != findings[i].length)
      abort();
  }
}
