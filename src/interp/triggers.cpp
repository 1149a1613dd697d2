/*
 * Tests one script line against the keyboard, the clock, or a window, process, file or screen
 * colour, and performs the line's actions when the test succeeds. The three statement functions
 * finish through RunActions, which looks for action words in that same line, and they answer with
 * a TriggerOutcome: go on, jump or end the list. A sub-script runs inside that call, so a trigger
 * can be entered again before the outer one returns. The key trigger and its hook procedure
 * communicate through one global state, which nested key triggers share.
 */
#include "interp/triggers.h"

#include "actions/input_statements.h"
#include "actions/screen_colour.h"
#include "interp/execute.h"
#include "script/key_names.h"
#include "script/statement_forms.h"
#include "sysops/windows_processes.h"

namespace tamblo {

namespace {

KeyWatchState g_keyWatch;

// What the actions of a trigger line did.
struct ActionResult {
  TriggerOutcome outcome;  // Next when no action left the line
  // Set once RunSubScript has been called, even if the name matched no section and nothing ran.
  // Only TimeTrigger reads this flag and labelMissing, to decide whether to stop waiting.
  bool subScriptRan = false;
  bool labelMissing = false;
};

// The four action words of kTriggerActions, by contains test on the whole
// line, in order; stopping and jumping end the list.
ActionResult RunActions(Interpreter& interp, const ScriptSection& list, Text line) {
  ActionResult r;
  // Neither a sub-script nor a missing label ends the loop, so one line can run a sub-script and
  // still stop or jump if that word comes later in the table.
  for (const FormWord& action : kTriggerActions) {
    if (!ContainsTest(line, action.text)) continue;
    switch (static_cast<TriggerAction>(action.value)) {
      case TriggerAction::Stop: r.outcome.flow = TriggerFlow::End; return r;
      case TriggerAction::RunScript:
        interp.RunSubScript(line);
        r.subScriptRan = true;
        break;
      case TriggerAction::JumpToLine:
        r.outcome.flow = TriggerFlow::Jump;
        r.outcome.position = static_cast<int32_t>(static_cast<uint32_t>(TextToInteger(SquareText(line))) - 1u);
        return r;
      case TriggerAction::JumpToLabel: {
        const int found = Interpreter::FindLabelLine(list, SquareText(line));
        if (found != 0) {
          r.outcome.flow = TriggerFlow::Jump;
          r.outcome.position = found - 1;
          return r;
        }
        r.labelMissing = true;
        break;
      }
    }
  }
  return r;
}

// Removes a hook on every way out of the key trigger's wait.
struct HookGuard {
  InputService& input;
  HandleValue hook;
  ~HookGuard() {
    if (hook != 0) input.UnhookWindowsHookEx(hook);
    // A nested wait may have replaced or cleared the shared handle by now, so it is zeroed only
    // while it still names this hook.
    if (g_keyWatch.KeyWatchHandle == hook) g_keyWatch.KeyWatchHandle = 0;
  }
};

}  // namespace

KeyWatchState& KeyWatch() { return g_keyWatch; }

void ResetKeyWatch() { g_keyWatch.KeyWatchHandle = 0; }

intptr_t KeyWatchHook(void* context, int code, uintptr_t wParam, intptr_t lParam) {
  if (code >= 0 && lParam != 0) {
    const uint32_t vk = reinterpret_cast<const KeyboardHookRecord*>(lParam)->vkCode;
    // The message in wParam is not examined, so releasing the key counts as well as pressing it.
    // The 64-bit comparison keeps a negative WatchedKey from turning into a large unsigned code.
    if (vk < 300 && (static_cast<int64_t>(vk) == g_keyWatch.WatchedKey || g_keyWatch.WatchedKey == 0))
      g_keyWatch.KeyWatchWaiting = false;
  }
  auto* input = static_cast<InputService*>(context);
  return input ? input->CallNextHookEx(g_keyWatch.KeyWatchHandle, code, wParam, lParam) : 0;
}

TriggerOutcome KeyPressTrigger(Interpreter& interp, const ScriptSection& list, Text line) {
  RunContext& ctx = interp.Context();
  const Desktop& desktop = ctx.desktop;
  g_keyWatch.WatchedKey = KeyNameToVk(ParenText(line));
  {
    // Each wait keeps its own hook, so a key trigger nested inside this wait
    // (a start hotkey's run) cannot make this one's hook outlive it.
    InputService& input = desktop.input;
    // The guard's block closes before RunActions is called, so this hook is already removed while
    // a sub-script runs.
    HookGuard guard{input, input.SetWindowsHookExA(win::kWhKeyboardLl, KeyWatchHook, &input, input.ModuleHandle(), 0)};
    g_keyWatch.KeyWatchHandle = guard.hook;
    // Windows calls a low-level hook on the installing thread while it processes messages, so no
    // key can be noted between the installation and this line.
    g_keyWatch.KeyWatchWaiting = true;
    // The hook clears the flag during message processing, but PumpingDelay does not watch it: a
    // key seen 100 ms into a step takes effect about 400 ms later.
    while (g_keyWatch.KeyWatchWaiting && ctx.fields.Running) {
      desktop.host.ProcessMessages();
      interp.PumpingDelay(500);
    }
  }
  if (!ctx.fields.Running) return {TriggerFlow::End, 0};
  ActionResult r = RunActions(interp, list, line);
  // An outer key wait tests this same flag, so setting it again keeps that wait going after a
  // nested trigger has finished.
  g_keyWatch.KeyWatchWaiting = true;
  return r.outcome;
}

namespace {

// Decimal digits of v, zero-padded to `width`.
void AppendPadded(std::string& out, unsigned v, int width) {
  char digits[8];
  int n = 0;
  // Digits are collected lowest first and written out in reverse. Testing at the end gives 0 one
  // digit; 7 with width 2 becomes "07".
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v > 0 && n < 8);
  for (int i = n; i < width; ++i) out.push_back('0');
  while (n > 0) out.push_back(digits[--n]);
}

}  // namespace

std::string FormatLocalTime(const LocalTime& t, const std::string& separator, bool withDate) {
  std::string out;
  if (withDate) {
    AppendPadded(out, t.wYear, 4);
    out.push_back('-');
    AppendPadded(out, t.wMonth, 2);
    out.push_back('-');
    AppendPadded(out, t.wDay, 2);
    out.push_back(' ');
  }
  AppendPadded(out, t.wHour, 2);
  out += separator;
  AppendPadded(out, t.wMinute, 2);
  out += separator;
  AppendPadded(out, t.wSecond, 2);
  return out;
}

int IsoWeekday(const LocalTime& t) { return t.wDayOfWeek == 0 ? 7 : t.wDayOfWeek; }

TriggerOutcome TimeTrigger(Interpreter& interp, const ScriptSection& list, Text line, int32_t position) {
  RunContext& ctx = interp.Context();
  const Desktop& desktop = ctx.desktop;
  bool pending = true;
  auto fire = [&]() -> ActionResult {
    ActionResult r = RunActions(interp, list, line);
    // With the wait word, a line that fires but contains no action word stays pending and is
    // tested again. Stop and jump need no flag, because the caller returns their outcome at once.
    if (r.subScriptRan || r.labelMissing) pending = false;
    return r;
  };
  const Text when = ParenText(line);
  const bool daily = ContainsTest(line, kTimeDaily), weekly = ContainsTest(line, kTimeWeekly);
  auto now = [&](bool withDate) {
    LocalTime t;
    desktop.system.GetLocalTime(t);
    return std::make_pair(FormatLocalTime(t, desktop.system.TimeSeparator(), withDate), IsoWeekday(t));
  };
  // The match is exact text to the second, with padding: "9:07:00" does not equal "09:07:00". A
  // line with both the daily and weekly words goes through both tests, each reading the clock
  // anew.
  if (daily && when == now(false).first) {
    ActionResult r = fire();
    if (r.outcome.flow != TriggerFlow::Next) return r.outcome;
  }
  if (weekly) {
    auto [clock, weekday] = now(false);
    if (when == clock && WeekdayText(line) == std::to_string(weekday)) {
      ActionResult r = fire();
      if (r.outcome.flow != TriggerFlow::Next) return r.outcome;
    }
  }
  if (!daily && !weekly && when == now(true).first) {
    ActionResult r = fire();
    if (r.outcome.flow != TriggerFlow::Next) return r.outcome;
  }
  if (ContainsTest(line, kTimeWait) && pending) {
    desktop.host.ProcessMessages();
    // The pause is shorter than a second, so repeated tests do not normally step over the one
    // second that matches.
    interp.PumpingDelay(600);
    return {TriggerFlow::Jump, position};  // the same line again
  }
  return {};
}

bool FileExists(const Desktop& desktop, Text path) {
  if (path.empty()) return false;
  // Any failure of the query, not just a missing file, counts as no file.
  const uint32_t attributes = desktop.files.GetFileAttributesA(path);
  return attributes != win::kInvalidFileAttributes && (attributes & win::kFileAttributeDirectory) == 0;
}

TriggerOutcome ConditionStatement(Interpreter& interp, const ScriptSection& list, Text line) {
  RunContext& ctx = interp.Context();
  const Desktop& desktop = ctx.desktop;
  const FormWord* kind = FindWord(kConditionKinds, AngleParenText(line));
  if (kind == nullptr) return {};
  // Any other sense text, including none, makes the condition negative: the actions then run when
  // the test fails.
  const bool positive = AngleText(line) == kConditionHolds;
  const Text argument = ParenText(line);
  bool holds = false;
  bool range = false;
  switch (static_cast<ConditionKind>(kind->value)) {
    case ConditionKind::WindowTitle: holds = WindowTitleExists(desktop, desktop.host.HostWindow(), argument); break;
    case ConditionKind::Process: holds = ProcessExists(desktop, argument); break;
    case ConditionKind::File: holds = FileExists(desktop, argument); break;
    case ConditionKind::PointColour: {
      ScreenPoint point;
      if (Trimmed(argument) == kCurrentPoint) {
        desktop.input.GetCursorPos(point);
      } else {
        const PointValue v = SplitPointText(argument);
        point = {v.x, v.y};
      }
      holds = ScreenPixelHex(desktop, point.x, point.y) == BraceText(line);
      break;
    }
    case ConditionKind::RangeColour: {
      HostFields& f = ctx.fields;
      f.ColourSearchLeft = RangeBound(argument, 0);
      f.ColourSearchTop = RangeBound(argument, 1);
      f.ColourSearchRight = RangeBound(argument, 2);
      f.ColourSearchBottom = RangeBound(argument, 3);
      holds = FindColourOnScreen(desktop, f.ColourSearchLeft, f.ColourSearchTop, f.ColourSearchRight,
                                 f.ColourSearchBottom, BraceText(line), 1, ctx.found);
      range = true;
      break;
    }
  }
  if (holds != positive) return {};
  // The cursor moves before the actions, so a sub-script starts with it on the found point. The
  // negative sense is excluded because it gets here only when no colour was found.
  if (range && positive && ContainsTest(line, kMoveToFoundColour))
    desktop.input.SetCursorPos(ctx.found.FoundColourX, ctx.found.FoundColourY);
  return RunActions(interp, list, line).outcome;
}

}  // namespace tamblo
