// Triggers and conditions: 当单击 (wait for a key), 当时间 (a time of day)
// and 当 (branch on a window, process, file or colour).
#pragma once

#include <cstdint>

#include "host/script_package.h"
#include "text/statement_text.h"

namespace tamblo {

class Interpreter;

enum class TriggerFlow { Next, Jump, End };

struct TriggerOutcome {
  TriggerFlow flow = TriggerFlow::Next;
  int32_t position = 0;  // for Jump: the new position in the list
};

// Not built yet: each one leaves the line untouched (TriggerFlow::Next).
TriggerOutcome KeyPressTrigger(Interpreter& interp, const ScriptSection& list, Text line);
TriggerOutcome TimeTrigger(Interpreter& interp, const ScriptSection& list, Text line);
TriggerOutcome ConditionStatement(Interpreter& interp, const ScriptSection& list, Text line);

}  // namespace tamblo
