// Where a run stood when time or a limit ended it, in the author's terms:
// the line, and what it was doing there (a delay and how much of it was
// left, a key or time trigger and what it waited for, a message box), or
// the loop it went round and the conditions it polled that never held.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/sim_session.h"
#include "script/script_package.h"

namespace tamblo {

struct RunStanding {
  int line = 0;  // the file line (1-based) the run was on
  std::string section;
  std::string doing;  // what it was doing there, a sentence (UTF-8)
  // A loop the run went round: its first and last file lines, and the
  // conditions in it, as written (UTF-8); firstLine 0 when none.
  int loopFirst = 0, loopLast = 0;
  std::vector<std::string> polled;
  // All of it as one sentence (UTF-8).
  std::string text;
};

// Nothing when no run was in progress or its lines belong to no package.
std::optional<RunStanding> DescribeStanding(const SimStanding& standing, const ScriptPackage& package);

}  // namespace tamblo
