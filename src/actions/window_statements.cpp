#include "actions/window_statements.h"

#include "script/statement_forms.h"
#include "sysops/windows_processes.h"

namespace tamblo {

// Every verb is tested, in the order of kWindowVerbs; a line ends with at most one.
void TitleWindowStatement(RunContext& ctx, Text line, int statementEnd) {
  Platform& p = ctx.platform;
  const Text title = SquareText(line);
  for (const FormWord& verb : kWindowVerbs) {
    if (!SuffixTest(line, statementEnd, verb.text)) continue;
    switch (static_cast<WindowVerb>(verb.value)) {
      case WindowVerb::Hide: HideWindowByTitle(p, title); break;
      case WindowVerb::Show: ShowWindowByTitle(p, title); break;
      case WindowVerb::Maximize: MaximizeWindowByTitle(p, title); break;
      case WindowVerb::Minimize: MinimizeWindowByTitle(p, title); break;
      // A window that is not found is NULL, for which these calls do nothing.
      case WindowVerb::Close:
        if (WindowHandle w = p.FindWindowExA(title)) p.SendMessageA(w, win::kWmClose, 0, 0);
        break;
      case WindowVerb::Topmost:
        if (WindowHandle w = p.FindWindowExA(title))
          p.SetWindowPos(w, win::kHwndTopmost, 0, 0, 0, 0, win::kSwpNoSizeNoMove);
        break;
      case WindowVerb::NotTopmost:
        if (WindowHandle w = p.FindWindowExA(title))
          p.SetWindowPos(w, win::kHwndNoTopmost, 0, 0, 0, 0, win::kSwpNoSizeNoMove);
        break;
    }
  }
}

void KillProcessStatement(RunContext& ctx, Text line) { KillProcessByName(ctx.platform, SquareText(line)); }

}  // namespace tamblo
