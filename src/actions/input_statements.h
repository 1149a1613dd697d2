// Keyboard and mouse statements and the operations they rest on.
#pragma once

#include <cstdint>

#include "actions/run_context.h"
#include "script/statement_forms.h"
#include "script/statement_text.h"

namespace tamblo {

void KeyDown(const Desktop& desktop, uint8_t vk);  // keybd_event(vk, scan, 0, 0)
void KeyUp(const Desktop& desktop, uint8_t vk);    // keybd_event(vk, scan, KEYEVENTF_KEYUP, 0)

// Releases what ctx.held lists (keys in ascending code, then the left and
// the right button) and empties it. Only the emergency stop calls it: every
// other end of a run leaves the keys and buttons as the script left them.
void ReleaseHeldInput(RunContext& ctx);

// Records the top-left corner of the window titled `title` (FindWindowA:
// the whole title, letters in any case) in LocatedLeft/LocatedTop, or 10000
// in both when there is none or its rectangle cannot be read.
void LocateWindow(RunContext& ctx, Text title);

// A random integer r with lo <= r <= hi and 0 <= r <= kRangePointLimit (1999), the generator
// reseeded from the performance counter first. A range with no such integer
// is a run error (there is no point to choose).
int32_t RandomBetween(RunContext& ctx, int32_t lo, int32_t hi);

void LocateWindowStatement(RunContext& ctx, Text line);  // 定位窗口[title]
void MouseButtonStatement(RunContext& ctx, MouseAction action);
void KeyboardStatement(RunContext& ctx, Text line);      // 键盘[key]单击/按下/弹起
void MoveCursorStatement(RunContext& ctx, Text line);    // 鼠标移至[XxYy]
void OffsetCursorStatement(RunContext& ctx, Text line);  // 鼠标偏移[XdxYdy]
void TypeTextStatement(RunContext& ctx, Text line);      // 输入文字[text]
void RangeStatement(RunContext& ctx, Text line);         // 范围(HxIyJxKy)

}  // namespace tamblo
