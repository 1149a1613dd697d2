// The lint of `tamblo check`: the places where a script will silently go
// wrong, worked out from the rules the runner follows.
#pragma once

#include <string>
#include <vector>

#include "script/script_package.h"

namespace tamblo {

enum class Level { Error, Warning, Info };

struct Finding {
  int line;  // package line number, 0-based (the header is line 0)
  Level level;
  std::string code;     // stable, e.g. "T021"
  std::string message;  // code page 936 text (it quotes the script)
};

// The findings in line order; a line's findings in the order the checks
// run. Large packages are checked in parts on several threads; the second
// form sets the number of parts (1 to 64; more are taken as 64), with the
// same result for any.
std::vector<Finding> CheckPackage(const ScriptPackage& package);
std::vector<Finding> CheckPackage(const ScriptPackage& package, int parts);

// The sections of a package as the runner finds them: name, package line of
// the name, first and last package line of the list.
struct SectionSpan {
  std::string name;
  int nameLine;
  int firstLine;
  int endLine;
};
std::vector<SectionSpan> ListSections(const ScriptPackage& package);

const char* LevelName(Level level);

}  // namespace tamblo
