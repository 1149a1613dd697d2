// Display and program statements: balloon, splash, message box, tone, the
// runner's tray icon, the input lock and the memory trim.
#pragma once

#include <cstdint>

#include "actions/run_context.h"
#include "script/statement_text.h"

namespace tamblo {

// LoadLibraryA, GetModuleHandleA, GetProcAddress; true when bound.
bool BindUser32Proc(const Desktop& desktop, Text library, Text procedure, uintptr_t& proc);

void BalloonStatement(RunContext& ctx, Text line);  // 弹出气泡[text]
void SplashStatement(RunContext& ctx, Text line);   // 溅射信息[text]ms
// The duration text of a 溅射信息 line: after its last "]", or its ^[..] text
// when the line ends with the label mark.
Text SplashDurationText(Text line);
void HideProgramStatement(RunContext& ctx, Text line);  // 隐藏本程序
void ShowProgramStatement(RunContext& ctx, Text line);  // 显示本程序
void LockInputStatement(RunContext& ctx, Text line);    // 键盘鼠标锁定
void UnlockInputStatement(RunContext& ctx, Text line);  // 解除键盘鼠标锁定
void BeepStatement(RunContext& ctx, Text line);         // 鸣响[ms](hz)
void MessageStatement(RunContext& ctx, Text line);      // 弹出信息[text]

}  // namespace tamblo
