#include "interp/execute.h"

#include "actions/display_statements.h"
#include "actions/input_statements.h"
#include "actions/system_statements.h"
#include "actions/window_statements.h"
#include "interp/triggers.h"
#include "script/statement_forms.h"
#include "script/script_errors.h"
#include "sysops/working_set.h"

namespace tamblo {

namespace {

constexpr Text kErrorHint = "欢迎使用Zirb按键";

// Keeps the count of runs in progress.
struct DepthGuard {
  int& depth;
  explicit DepthGuard(int& d) : depth(d) { ++depth; }
  ~DepthGuard() { --depth; }
};

int32_t Wrap32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

}  // namespace

void Interpreter::ErrorCleanUp() {
  Platform& p = ctx_.platform;
  p.TraySetHint(kErrorHint);
  p.TraySetAnimate(false);
  p.TraySetApplicationIcon();
  TrimWorkingSet(p);
}

void Interpreter::ExecuteLines(const ScriptSection& list) {
  DepthGuard guard(ctx_.depth);
  RunState state;
  try {
    if (ctx_.depth > kMaxRunDepth) throw NestingError("Too many nested runs");
    ctx_.platform.TraySetAnimate(true);
    ctx_.platform.TraySetAnimateInterval(450);
    Platform& platform = ctx_.platform;
    const bool& running = ctx_.fields.Running;
    const LineMark* const marks = list.Marks().data();
    const uint32_t count = static_cast<uint32_t>(list.Count());
    // The head of a pass, kept here (position in a register, the line's mark
    // worked out when the list was made) so that a line that matches no
    // keyword costs no more than the end test, the message processing and
    // the flag test.
    int32_t position = state.position;
    for (;;) {
      if (static_cast<uint32_t>(position) >= count) list.At(position);  // raises the index error
      const LineMark mark = marks[position];
      if (mark == LineMark::End) return;
      platform.ProcessMessages();
      if (!running) return;
      if (mark == LineMark::Candidate) {
        Flow flow = Dispatch(list.Lines()[static_cast<size_t>(position)], list, state);
        // A jump starts a new pass at once, without the loop test.
        while (flow == Flow::Jump) flow = Pass(list, state);
        if (flow == Flow::End) return;
        position = state.position;
      }
      position = Wrap32(int64_t{position} + 1);
      state.position = position;
    }
  } catch (const std::exception& e) {
    // The innermost level that failed keeps its report; outer levels only abort.
    if (dynamic_cast<const SilentAbort*>(&e) == nullptr) {
      RunContext::RunErrorReport& r = ctx_.lastError;
      r.set = true;
      r.message = e.what();
      r.origin = list.Origin();
      r.position = state.position;
      r.line = state.position >= 0 && state.position < list.Count() ? list.Lines()[static_cast<size_t>(state.position)]
                                                                    : std::string();
    }
    ErrorCleanUp();
    throw SilentAbort();
  }
}

Interpreter::Flow Interpreter::Pass(const ScriptSection& list, RunState& state) {
  const std::string& line = list.At(state.position);
  ctx_.platform.ProcessMessages();
  if (!ctx_.fields.Running) return Flow::End;
  if (list.Marks()[static_cast<size_t>(state.position)] != LineMark::Candidate) return Flow::Next;
  return Dispatch(line, list, state);
}

// Only keywords that begin with the line's first character can pass their
// prefix test, so only that group of the table is tested, in dispatch order.
// Each test that passes runs its form's handler; a handler that leaves the
// line (a jump, the end) ends the pass.
Interpreter::Flow Interpreter::Dispatch(const std::string& lineText, const ScriptSection& list, RunState& state) {
  const Text line = lineText;
  for (const uint8_t index : kDispatchIndex.FormsFor(line)) {
    const StatementForm& form = kStatementForms[index];
    if (!PassesKeywordTest(form, line)) continue;
    if (ctx_.formTrace) ctx_.formTrace(form.id);
    const Flow flow = RunForm(form, line, list, state);
    if (flow != Flow::Next) return flow;
  }
  return Flow::Next;
}

// The one handler of each form. StatementEnd depends on the line alone and
// is computed only by the two forms that test a suffix.
Interpreter::Flow Interpreter::RunForm(const StatementForm& form, Text line, const ScriptSection& list,
                                       RunState& state) {
  RunContext& c = ctx_;
  switch (form.id) {
    case FormId::Balloon: BalloonStatement(c, line); break;
    case FormId::TitleWindow: TitleWindowStatement(c, line, StatementEnd(line)); break;
    case FormId::Splash: SplashStatement(c, line); break;
    case FormId::TestStatement: break;  // no effect
    case FormId::HideProgram: HideProgramStatement(c, line); break;
    case FormId::ShowProgram: ShowProgramStatement(c, line); break;
    case FormId::LockInput: LockInputStatement(c, line); break;
    case FormId::UnlockInput: UnlockInputStatement(c, line); break;
    case FormId::Beep: BeepStatement(c, line); break;
    case FormId::LocateWindow: LocateWindowStatement(c, line); break;
    case FormId::TrimMemory: TrimWorkingSet(c.platform); break;
    case FormId::RepeatBack:
      if (!state.repeatActive) {
        state.repeatCount = TextToInteger(SquareText(line));
        state.repeatActive = true;
      }
      if (state.repeatCount != 0) {
        state.repeatCount = Wrap32(int64_t{state.repeatCount} - 1);
        state.position = Wrap32(int64_t{TextToInteger(ParenText(line))} - 1);
        return Flow::Jump;
      }
      state.repeatActive = false;
      break;
    case FormId::RunScript:
      if (SquareText(line).empty() && c.fields.SubScriptName.empty()) {
        state.position = 0;
        return Flow::Jump;
      }
      RunSubScript(line);
      break;
    case FormId::Delay: {
      const int end = StatementEnd(line);
      for (const FormWord& unit : kDelayUnits) {
        if (!SuffixTest(line, end, unit.text)) continue;
        const int32_t v = Wrap32(TextToInteger64(SquareText(line)));
        PumpingDelay(Wrap32(int64_t{v} * unit.value));
      }
      break;
    }
    case FormId::DeleteFiles: DeleteFilesStatement(c, line); break;
    case FormId::Message: MessageStatement(c, line); break;
    case FormId::JumpToLine: state.position = Wrap32(int64_t{TextToInteger(SquareText(line))} - 1); return Flow::Jump;
    case FormId::JumpToLabel: {
      const int r = FindLabelLine(list, SquareText(line));
      if (r != 0) state.position = r - 1;
      return Flow::Jump;
    }
    case FormId::OpenFile: OpenFileStatement(c, line); break;
    case FormId::KillProcess: KillProcessStatement(c, line); break;
    case FormId::StopScript: return Flow::End;
    case FormId::Shutdown: ShutdownStatement(c, line); break;
    case FormId::Restart: RestartStatement(c, line); break;
    case FormId::VolumeUp: VolumeUpStatement(c, line); break;
    case FormId::VolumeDown: VolumeDownStatement(c, line); break;
    case FormId::LeftClick:
    case FormId::LeftDown:
    case FormId::LeftUp:
    case FormId::RightClick:
    case FormId::RightDoubleClick:
    case FormId::RightDown:
    case FormId::RightUp:
    case FormId::LeftDoubleClick: MouseButtonStatement(c, static_cast<MouseAction>(form.value)); break;
    case FormId::Keyboard: KeyboardStatement(c, line); break;
    case FormId::MoveCursor: MoveCursorStatement(c, line); break;
    case FormId::OffsetCursor: OffsetCursorStatement(c, line); break;
    case FormId::TypeText: TypeTextStatement(c, line); break;
    case FormId::Range: RangeStatement(c, line); break;
    case FormId::KeyTrigger: return ApplyTrigger(KeyPressTrigger(*this, list, line), state);
    case FormId::TimeTrigger: return ApplyTrigger(TimeTrigger(*this, list, line, state.position), state);
    case FormId::Condition: return ApplyTrigger(ConditionStatement(*this, list, line), state);
  }
  return Flow::Next;
}

// A trigger that fired leaves the line (a jump or the end); one that did not
// lets the pass go on.
Interpreter::Flow Interpreter::ApplyTrigger(const TriggerOutcome& outcome, RunState& state) {
  if (outcome.flow == TriggerFlow::Next) return Flow::Next;
  if (outcome.flow == TriggerFlow::End) return Flow::End;
  state.position = outcome.position;
  return Flow::Jump;
}

void Interpreter::PumpingDelay(int32_t ms) {
  Platform& p = ctx_.platform;
  const uint32_t start = p.GetTickCount();
  for (;;) {
    p.ProcessMessages();
    if (!ctx_.fields.Running) return;
    p.Sleep(1);
    const uint32_t now = p.GetTickCount();
    const auto elapsed = static_cast<int32_t>(now - start);
    if (!(elapsed < ms && static_cast<int32_t>(start) <= static_cast<int32_t>(now))) return;
  }
}

void Interpreter::RunSubScript(Text line) {
  const Text name = SquareText(line);
  if (Trimmed(name).empty()) return;
  std::optional<ScriptSection> section = ctx_.package.ExtractSection(name);
  if (!section) return;  // no such section: nothing runs, the pass goes on
  ctx_.fields.SubScriptName.assign(name.data(), name.size());
  try {
    ExecuteLines(*section);
  } catch (...) {
    ctx_.fields.SubScriptName.clear();
    throw;
  }
  ctx_.fields.SubScriptName.clear();
}

int Interpreter::FindLabelLine(const ScriptSection& list, Text name) { return list.FindLabel(name); }

}  // namespace tamblo
