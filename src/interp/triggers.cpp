#include "interp/triggers.h"

#include "interp/execute.h"

namespace tamblo {

TriggerOutcome KeyPressTrigger(Interpreter&, const ScriptSection&, Text) { return {}; }
TriggerOutcome TimeTrigger(Interpreter&, const ScriptSection&, Text) { return {}; }
TriggerOutcome ConditionStatement(Interpreter&, const ScriptSection&, Text) { return {}; }

}  // namespace tamblo
