#include "actions/window_statements.h"

#include "script/statement_forms.h"
#include "sysops/windows_processes.h"

namespace tamblo {

// Every verb is tested, in the order of kWindowVerbs; a line ends with at most one.
void TitleWindowStatement(RunContext& ctx, Text line, int statementEnd) {
  const Desktop& desktop = ctx.desktop;
  const Text title = SquareText(line);
  for (const FormWord& verb : kWindowVerbs) {
    if (!SuffixTest(line, statementEnd, verb.text)) continue;
    switch (static_cast<WindowVerb>(verb.value)) {
      case WindowVerb::Hide: HideWindowByTitle(desktop, title); break;
      case WindowVerb::Show: ShowWindowByTitle(desktop, title); break;
      case WindowVerb::Maximize: MaximizeWindowByTitle(desktop, title); break;
      case WindowVerb::Minimize: MinimizeWindowByTitle(desktop, title); break;
      // A window that is not found is NULL, for which these calls do nothing.
      case WindowVerb::Close:
        if (WindowHandle w = desktop.windows.FindWindowExA(title)) desktop.windows.SendMessageA(w, win::kWmClose, 0, 0);
        break;
      case WindowVerb::Topmost:
        if (WindowHandle w = desktop.windows.FindWindowExA(title))
          desktop.windows.SetWindowPos(w, win::kHwndTopmost, 0, 0, 0, 0, win::kSwpNoSizeNoMove);
        break;
      case WindowVerb::NotTopmost:
        if (WindowHandle w = desktop.windows.FindWindowExA(title))
          desktop.windows.SetWindowPos(w, win::kHwndNoTopmost, 0, 0, 0, 0, win::kSwpNoSizeNoMove);
        break;
    }
  }
}

void KillProcessStatement(RunContext& ctx, Text line) { KillProcessByName(ctx.desktop, SquareText(line)); }

}  // namespace tamblo
