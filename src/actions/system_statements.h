// System statements: deleting and opening files, shutdown and restart, volume.
#pragma once

#include "actions/run_context.h"
#include "script/statement_text.h"

namespace tamblo {

void DeleteFilesStatement(RunContext& ctx, Text line);  // 删除文件[path]
void OpenFileStatement(RunContext& ctx, Text line);     // 打开文件[file]
void ShutdownStatement(RunContext& ctx, Text line);     // 关闭计算机
void RestartStatement(RunContext& ctx, Text line);      // 重启计算机
void VolumeUpStatement(RunContext& ctx, Text line);     // 增大音量[慢|中|快]
void VolumeDownStatement(RunContext& ctx, Text line);   // 减小音量[慢|中|快]

}  // namespace tamblo
