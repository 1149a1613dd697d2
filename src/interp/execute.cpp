#include "interp/execute.h"

#include <algorithm>
#include <cstring>

#include "actions/display_statements.h"
#include "actions/input_statements.h"
#include "actions/system_statements.h"
#include "actions/window_statements.h"
#include "interp/triggers.h"
#include "script/statement_forms.h"
#include "script/script_errors.h"
#include "sysops/files.h"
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

// The line of the run that a nested run interrupted is the executing one
// again once the nested run is over, however it ends; the count of passes
// goes on.
struct ExecutingLineGuard {
  ExecutingLine& line;
  const ExecutingLine saved;
  explicit ExecutingLineGuard(ExecutingLine& l) : line(l), saved(l) {}
  ~ExecutingLineGuard() {
    line.origin = saved.origin;
    line.position = saved.position;
    line.depth = saved.depth;
  }
};

int32_t Wrap32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

}  // namespace

void Interpreter::ErrorCleanUp() {
  const Desktop& desktop = ctx_.desktop;
  desktop.tray.TraySetHint(kErrorHint);
  desktop.tray.TraySetAnimate(false);
  desktop.tray.TraySetApplicationIcon();
  TrimWorkingSet(desktop);
}

void Interpreter::ExecuteLines(const ScriptSection& list) {
  DepthGuard guard(ctx_.depth);
  ExecutingLineGuard lineGuard(ctx_.executing);
  RunState state;
  try {
    if (ctx_.depth > kMaxRunDepth) throw NestingError("Too many nested runs");
    ctx_.desktop.tray.TraySetAnimate(true);
    ctx_.desktop.tray.TraySetAnimateInterval(450);
    ExecutingLine& executing = ctx_.executing;
    executing.origin = list.Origin();
    executing.depth = ctx_.depth;
    HostService& host = ctx_.desktop.host;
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
      executing.position = position;
      ++executing.passes;
      host.ProcessMessages();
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
      using Kind = RunContext::RunErrorReport::Kind;
      r.kind = dynamic_cast<const ConversionError*>(&e)    ? Kind::Conversion
               : dynamic_cast<const ListIndexError*>(&e)   ? Kind::ListIndex
               : dynamic_cast<const FileOpenError*>(&e)    ? Kind::FileOpen
               : dynamic_cast<const ShellObjectError*>(&e) ? Kind::ShellObject
               : dynamic_cast<const NestingError*>(&e)     ? Kind::Nesting
                                                           : Kind::Other;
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
  ctx_.executing.position = state.position;
  ++ctx_.executing.passes;
  ctx_.desktop.host.ProcessMessages();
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
    const Flow flow = RunForm(static_cast<FormId>(index), line, list, state);
    if (flow != Flow::Next && flow != Flow::NotThisForm) return flow;
  }
  return Flow::Next;
}

namespace {

// The keyword test of one form, for a line with the keyword's first
// character: the rest of the keyword is a constant, so the compiler compares
// it in place (the per-line cost of the dispatch is mostly these tests).
template <FormId kId>
[[gnu::always_inline]] inline bool KeywordPassesAfterLead(Text line) {
  constexpr Text k = FormOf(kId).keyword;
  if constexpr (FormOf(kId).test == KeywordTest::Equality) {
    if (line.size() != k.size()) return false;
  } else {
    if (line.size() < k.size()) return false;
  }
  return std::memcmp(line.data() + 2, k.data() + 2, k.size() - 2) == 0;
}

}  // namespace

// Each form's keyword test and its one handler. StatementEnd depends on the
// line alone and is computed only by the two forms that test a suffix.
#define TAMBLO_FORM(ID)                                                      \
  case FormId::ID:                                                           \
    if (!KeywordPassesAfterLead<FormId::ID>(line)) return Flow::NotThisForm; \
    if (ctx_.formTrace) ctx_.formTrace(FormId::ID);

Interpreter::Flow Interpreter::RunForm(FormId id, Text line, const ScriptSection& list, RunState& state) {
  RunContext& c = ctx_;
  switch (id) {
    TAMBLO_FORM(Balloon) BalloonStatement(c, line);
    break;
    TAMBLO_FORM(TitleWindow) TitleWindowStatement(c, line, StatementEnd(line));
    break;
    TAMBLO_FORM(Splash) SplashStatement(c, line);
    break;
    TAMBLO_FORM(TestStatement) break;  // no effect
    TAMBLO_FORM(HideProgram) HideProgramStatement(c, line);
    break;
    TAMBLO_FORM(ShowProgram) ShowProgramStatement(c, line);
    break;
    TAMBLO_FORM(LockInput) LockInputStatement(c, line);
    break;
    TAMBLO_FORM(UnlockInput) UnlockInputStatement(c, line);
    break;
    TAMBLO_FORM(Beep) BeepStatement(c, line);
    break;
    TAMBLO_FORM(LocateWindow) LocateWindowStatement(c, line);
    break;
    TAMBLO_FORM(TrimMemory) TrimWorkingSet(c.desktop);
    break;
    TAMBLO_FORM(RepeatBack)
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
    TAMBLO_FORM(RunScript)
    if (SquareText(line).empty() && c.fields.SubScriptName.empty()) {
      state.position = 0;
      return Flow::Jump;
    }
    RunSubScript(line);
    break;
    TAMBLO_FORM(Delay) {
      const int end = StatementEnd(line);
      for (const FormWord& unit : kDelayUnits) {
        if (!SuffixTest(line, end, unit.text)) continue;
        const int32_t v = Wrap32(TextToInteger64(SquareText(line)));
        PumpingDelay(Wrap32(int64_t{v} * unit.value));
      }
      break;
    }
    TAMBLO_FORM(DeleteFiles) DeleteFilesStatement(c, line);
    break;
    TAMBLO_FORM(Message) MessageStatement(c, line);
    break;
    TAMBLO_FORM(JumpToLine) state.position = Wrap32(int64_t{TextToInteger(SquareText(line))} - 1);
    return Flow::Jump;
    TAMBLO_FORM(JumpToLabel) {
      const int r = FindLabelLine(list, SquareText(line));
      if (r != 0) state.position = r - 1;
      return Flow::Jump;
    }
    TAMBLO_FORM(OpenFile) OpenFileStatement(c, line);
    break;
    TAMBLO_FORM(KillProcess) KillProcessStatement(c, line);
    break;
    TAMBLO_FORM(StopScript) return Flow::End;
    TAMBLO_FORM(Shutdown) ShutdownStatement(c, line);
    break;
    TAMBLO_FORM(Restart) RestartStatement(c, line);
    break;
    TAMBLO_FORM(VolumeUp) VolumeUpStatement(c, line);
    break;
    TAMBLO_FORM(VolumeDown) VolumeDownStatement(c, line);
    break;
    TAMBLO_FORM(LeftClick) MouseButtonStatement(c, static_cast<MouseAction>(FormOf(FormId::LeftClick).value));
    break;
    TAMBLO_FORM(LeftDown) MouseButtonStatement(c, static_cast<MouseAction>(FormOf(FormId::LeftDown).value));
    break;
    TAMBLO_FORM(LeftUp) MouseButtonStatement(c, static_cast<MouseAction>(FormOf(FormId::LeftUp).value));
    break;
    TAMBLO_FORM(RightClick) MouseButtonStatement(c, static_cast<MouseAction>(FormOf(FormId::RightClick).value));
    break;
    TAMBLO_FORM(RightDoubleClick)
    MouseButtonStatement(c, static_cast<MouseAction>(FormOf(FormId::RightDoubleClick).value));
    break;
    TAMBLO_FORM(RightDown) MouseButtonStatement(c, static_cast<MouseAction>(FormOf(FormId::RightDown).value));
    break;
    TAMBLO_FORM(RightUp) MouseButtonStatement(c, static_cast<MouseAction>(FormOf(FormId::RightUp).value));
    break;
    TAMBLO_FORM(LeftDoubleClick)
    MouseButtonStatement(c, static_cast<MouseAction>(FormOf(FormId::LeftDoubleClick).value));
    break;
    TAMBLO_FORM(Keyboard) KeyboardStatement(c, line);
    break;
    TAMBLO_FORM(MoveCursor) MoveCursorStatement(c, line);
    break;
    TAMBLO_FORM(OffsetCursor) OffsetCursorStatement(c, line);
    break;
    TAMBLO_FORM(TypeText) TypeTextStatement(c, line);
    break;
    TAMBLO_FORM(Range) RangeStatement(c, line);
    break;
    TAMBLO_FORM(KeyTrigger) return ApplyTrigger(KeyPressTrigger(*this, list, line), state);
    TAMBLO_FORM(TimeTrigger) return ApplyTrigger(TimeTrigger(*this, list, line, state.position), state);
    TAMBLO_FORM(Condition) return ApplyTrigger(ConditionStatement(*this, list, line), state);
  }
  return Flow::Next;
}

#undef TAMBLO_FORM

// A trigger that fired leaves the line (a jump or the end); one that did not
// lets the pass go on.
Interpreter::Flow Interpreter::ApplyTrigger(const TriggerOutcome& outcome, RunState& state) {
  if (outcome.flow == TriggerFlow::Next) return Flow::Next;
  if (outcome.flow == TriggerFlow::End) return Flow::End;
  state.position = outcome.position;
  return Flow::Jump;
}

// The run sleeps until a message, its due time or the stop: a message
// (a hotkey, a key event, a timer) ends the wait early and is processed,
// then the wait goes on for what is left. The first step is always taken,
// so even a delay of 0 or less waits a millisecond. The tick count is read
// as before: the wait ends once the difference reaches `ms`, or once the
// count, read as a signed value, falls below the start (a step never goes
// past that point, so the wait ends there as a step of 1 ms would). The
// time is read again after each pump too: a modal window opened by a
// message may have used up the rest of the delay.
void Interpreter::PumpingDelay(int32_t ms) {
  const Desktop& desktop = ctx_.desktop;
  const uint32_t start = desktop.system.GetTickCount();
  uint32_t now = start;
  // What is left to wait from `now`; 0 once the wait is over.
  auto left = [&]() -> uint32_t {
    const auto elapsed = static_cast<int32_t>(now - start);
    if (!(elapsed < ms && static_cast<int32_t>(start) <= static_cast<int32_t>(now))) return 0;
    return static_cast<uint32_t>(ms - elapsed);
  };
  uint32_t step = ms > 1 ? static_cast<uint32_t>(ms) : 1u;
  for (bool first = true;; first = false) {
    desktop.host.ProcessMessages();
    if (!ctx_.fields.Running) return;
    if (!first) {
      now = desktop.system.GetTickCount();
      if ((step = left()) == 0) return;
    }
    if (static_cast<int32_t>(now) >= 0) step = std::min(step, 0x80000000u - now);
    desktop.host.MsgWaitForMultipleObjects(step);
    now = desktop.system.GetTickCount();
    if ((step = left()) == 0) return;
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
