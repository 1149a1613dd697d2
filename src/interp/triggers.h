// Triggers and conditions: 当单击 (wait for a key), 当时间 (a time of day)
// and 当 (branch on a window, process, file or colour).
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"
#include "script/script_package.h"
#include "script/statement_text.h"

namespace tamblo {

class Interpreter;

enum class TriggerFlow { Next, Jump, End };

struct TriggerOutcome {
  TriggerFlow flow = TriggerFlow::Next;
  int32_t position = 0;  // for Jump: the new position in the list
};

// The key trigger's state, shared with its hook procedure.
struct KeyWatchState {
  int32_t WatchedKey = 0;  // 0: any key
  HandleValue KeyWatchHandle = 0;
  bool KeyWatchWaiting = false;
};
KeyWatchState& KeyWatch();
void ResetKeyWatch();  // start-up: no hook

// The hook procedure: notes a key event of the watched key (or any key when
// WatchedKey is 0) and always passes the event on at once, through the
// InputService its context points to.
intptr_t KeyWatchHook(void* context, int code, uintptr_t wParam, intptr_t lParam);

// 当单击(key): waits in 500 ms steps until the key is seen or the run stops.
TriggerOutcome KeyPressTrigger(Interpreter& interp, const ScriptSection& list, Text line);
// 当时间: tests the clock once; with 等待条件 it holds the line until it fires.
TriggerOutcome TimeTrigger(Interpreter& interp, const ScriptSection& list, Text line, int32_t position);
// 当<sense>kind(argument): window title, process, file, point colour, range colour.
TriggerOutcome ConditionStatement(Interpreter& interp, const ScriptSection& list, Text line);

// The local time as "hh:mm:ss" (or "yyyy-MM-dd hh:mm:ss"), each ":" being
// the user's time separator; the weekday 1 (Monday) to 7 (Sunday).
std::string FormatLocalTime(const LocalTime& t, const std::string& separator, bool withDate);
int IsoWeekday(const LocalTime& t);

// The file test: the path exists and is not a directory.
bool FileExists(const Desktop& desktop, Text path);

}  // namespace tamblo
