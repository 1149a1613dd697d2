// The execution loop: runs one section list line by line in the fixed
// dispatch order, with flow control, waits and the error path.
#pragma once

#include <cstdint>

#include "actions/run_context.h"
#include "script/script_errors.h"
#include "script/script_package.h"
#include "script/statement_forms.h"
#include "script/statement_text.h"

namespace tamblo {

struct TriggerOutcome;

// Too many nested runs (sub-scripts calling themselves, start hotkey pressed
// again and again): the run takes the error path instead of exhausting the stack.
class NestingError : public ScriptError {
 public:
  using ScriptError::ScriptError;
};

// Ends every level of a run after its clean-up; the host discards it.
class SilentAbort : public ScriptError {
 public:
  SilentAbort() : ScriptError("Operation aborted") {}
};

class Interpreter {
 public:
  explicit Interpreter(RunContext& ctx) : ctx_(ctx) {}

  // Runs the list from position 1 to the line "结束". Returns on a normal
  // end; after an error it resets the tray icon and throws SilentAbort.
  void ExecuteLines(const ScriptSection& list);

  // Waits `ms` milliseconds, asleep until a message arrives or the time
  // passes, and processes each message as it comes; returns early when
  // Running is cleared.
  void PumpingDelay(int32_t ms);

  // Runs the section named by the line's SquareText as a nested run. A name
  // that is blank or names no section runs nothing.
  void RunSubScript(Text line);

  // 1-based number of the last line carrying the label, or 0.
  static int FindLabelLine(const ScriptSection& list, Text name);

  RunContext& Context() { return ctx_; }

 private:
  struct RunState {
    int32_t position = 1;
    int32_t repeatCount = 1;
    bool repeatActive = false;
  };
  enum class Flow { Next, Jump, End, NotThisForm };

  // A pass over the line at state.position, entered after a jump.
  Flow Pass(const ScriptSection& list, RunState& state);
  // The keyword tests of a pass, in dispatch order.
  Flow Dispatch(const std::string& line, const ScriptSection& list, RunState& state);
  // NotThisForm: the form's keyword test fails for the line.
  [[gnu::always_inline]] inline Flow RunForm(FormId id, Text line, const ScriptSection& list, RunState& state);
  Flow ApplyTrigger(const TriggerOutcome& outcome, RunState& state);
  void ErrorCleanUp();

  RunContext& ctx_;
};

}  // namespace tamblo
