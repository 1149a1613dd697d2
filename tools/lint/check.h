// The lint of `tamblo check`: the places where a script will silently go
// wrong, worked out from the rules the runner follows. What it can report
// is the table of findings.h.
#pragma once

#include <string>
#include <vector>

#include "findings.h"
#include "script/script_package.h"

namespace tamblo {

// The findings in line order; a line's findings in the order the checks
// run. Large packages are checked in parts on several threads; the second
// form sets the number of parts (1 to 64; more are taken as 64), with the
// same result for any.
std::vector<Finding> CheckPackage(const ScriptPackage& package);
std::vector<Finding> CheckPackage(const ScriptPackage& package, int parts);

// "PATH:LINE: 级别 CODE: MESSAGE" for the terminal (UTF-8): the message
// quotes the script and is converted, the path is not.
std::string FindingLine(const std::string& path, const Finding& finding);

}  // namespace tamblo
