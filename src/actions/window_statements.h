// 标题窗口[title]verb and 结束进程[name]: acting on other programs' windows
// and processes.
#pragma once

#include "actions/run_context.h"
#include "script/statement_text.h"

namespace tamblo {

// All seven verbs are tested at StatementEnd, in order: 隐藏 显示 最大化 最小化 关闭 置顶 正常.
void TitleWindowStatement(RunContext& ctx, Text line, int statementEnd);
void KillProcessStatement(RunContext& ctx, Text line);

}  // namespace tamblo
