// Statements whose behaviour is not built yet: display and program
// statements, and system statements. Each has its place in the dispatch
// order and does nothing until it is built; `tamblo check` and `tamblo sim`
// say so for scripts that use them.
#pragma once

#include "interp/run_context.h"
#include "text/statement_text.h"

namespace tamblo {

// Display and program statements.
void BalloonStatement(RunContext& ctx, Text line);      // 弹出气泡
void SplashStatement(RunContext& ctx, Text line);       // 溅射信息
void HideProgramStatement(RunContext& ctx, Text line);  // 隐藏本程序
void ShowProgramStatement(RunContext& ctx, Text line);  // 显示本程序
void LockInputStatement(RunContext& ctx, Text line);    // 键盘鼠标锁定
void UnlockInputStatement(RunContext& ctx, Text line);  // 解除键盘鼠标锁定
void BeepStatement(RunContext& ctx, Text line);         // 鸣响
void MessageStatement(RunContext& ctx, Text line);      // 弹出信息

// System statements.
void DeleteFilesStatement(RunContext& ctx, Text line);                    // 删除文件
void OpenFileStatement(RunContext& ctx, Text line);                       // 打开文件
void ShutdownStatement(RunContext& ctx, Text line);                       // 关闭计算机
void RestartStatement(RunContext& ctx, Text line);                        // 重启计算机
void VolumeUpStatement(RunContext& ctx, Text line);                       // 增大音量
void VolumeDownStatement(RunContext& ctx, Text line);                     // 减小音量

// True for the keywords above: statements that run nothing yet.
bool IsPendingStatement(Text line);

}  // namespace tamblo
