#include "actions/window_statements.h"

#include "sysops/windows_processes.h"

namespace tamblo {

void TitleWindowStatement(RunContext& ctx, Text line, int statementEnd) {
  Platform& p = ctx.platform;
  const Text title = SquareText(line);
  if (SuffixTest(line, statementEnd, "隐藏")) HideWindowByTitle(p, title);
  if (SuffixTest(line, statementEnd, "显示")) ShowWindowByTitle(p, title);
  if (SuffixTest(line, statementEnd, "最大化")) MaximizeWindowByTitle(p, title);
  if (SuffixTest(line, statementEnd, "最小化")) MinimizeWindowByTitle(p, title);
  // A window that is not found is NULL, for which these calls do nothing.
  if (SuffixTest(line, statementEnd, "关闭")) {
    if (WindowHandle w = p.FindWindowExA(title)) p.SendMessageA(w, win::kWmClose, 0, 0);
  }
  if (SuffixTest(line, statementEnd, "置顶")) {
    if (WindowHandle w = p.FindWindowExA(title))
      p.SetWindowPos(w, win::kHwndTopmost, 0, 0, 0, 0, win::kSwpNoSizeNoMove);
  }
  if (SuffixTest(line, statementEnd, "正常")) {
    if (WindowHandle w = p.FindWindowExA(title))
      p.SetWindowPos(w, win::kHwndNoTopmost, 0, 0, 0, 0, win::kSwpNoSizeNoMove);
  }
}

void KillProcessStatement(RunContext& ctx, Text line) { KillProcessByName(ctx.platform, SquareText(line)); }

}  // namespace tamblo
