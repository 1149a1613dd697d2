// The sections of a package as the runner finds them, which the lint,
// `tamblo info` and the list of what a package reaches all walk.
#pragma once

#include <string>
#include <vector>

#include "script/script_package.h"

namespace tamblo {

// A section: its name, the package line of the name, the first and the
// last package line of its list.
struct SectionSpan {
  std::string name;
  int nameLine;
  int firstLine;
  int endLine;
};
std::vector<SectionSpan> ListSections(const ScriptPackage& package);

}  // namespace tamblo
