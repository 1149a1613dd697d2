#include "sections.h"

#include <algorithm>
#include <optional>
#include <set>

#include "script/statement_text.h"

namespace tamblo {

std::vector<SectionSpan> ListSections(const ScriptPackage& package) {
  std::vector<SectionSpan> out;
  std::set<int> seen;
  int next = 1;  // the main section's name is line 1
  while (next < package.Count()) {
    const Text nameLine = package.Line(next);
    const bool candidate = !Trimmed(nameLine).empty() && PositionOf(nameLine, kAuthorTag) == 0 &&
                           PositionOf(nameLine, kUsageTag) == 0 && !PrefixTest(nameLine, kCommentMark);
    if (!candidate) {
      ++next;
      continue;
    }
    // The runner compares the name as the caller passes it: the main section
    // by line 1 itself, a sub-script by its trimmed line.
    const std::string name(next == 1 ? nameLine : Trimmed(nameLine));
    const std::optional<ScriptPackage::Bounds> bounds = package.FindSection(name);
    if (!bounds || seen.count(bounds->first)) {
      if (next == 1) break;  // no main section: the rest is not reachable by name either
      ++next;
      continue;
    }
    seen.insert(bounds->first);
    const int end = bounds->end;
    out.push_back({name, bounds->first - 1, bounds->first, end});
    next = std::max(next + 1, end + 1);
  }
  return out;
}

}  // namespace tamblo
