#include "actions/window_statements.h"

#include <algorithm>

#include "script/statement_forms.h"
#include "sysops/windows_processes.h"

namespace tamblo {

namespace {

// A close waiting for its window's answer. A run nested inside the wait
// may close windows too: the waits form a stack, and an answer finds its
// own wait by id (or none, when its wait has ended).
struct CloseWait {
  uintptr_t id;
  bool answered;
  CloseWait* outer;
};
CloseWait* g_closeWaits = nullptr;
uintptr_t g_closeIds = 0;

void CloseAnswered(uintptr_t id, intptr_t) {
  for (CloseWait* w = g_closeWaits; w != nullptr; w = w->outer) {
    if (w->id == id) w->answered = true;
  }
}

// How long a close waits for a window that does not answer (the time after
// which Windows calls a window not responding), and the slice of each wait:
// an answer arrives as a callback of the message processing, which not
// every system counts as a message that ends a wait.
constexpr uint32_t kCloseBoundMs = 5000;
constexpr uint32_t kCloseSliceMs = 50;

// WM_CLOSE, waiting for the window's answer as a sent message does, but
// with the hotkeys, the tray and nested runs served meanwhile, at most
// kCloseBoundMs, and no longer once the run has been stopped.
void CloseWindowWaiting(RunContext& ctx, WindowHandle window) {
  const Desktop& desktop = ctx.desktop;
  CloseWait wait{++g_closeIds, false, g_closeWaits};
  g_closeWaits = &wait;
  struct Unlink {
    CloseWait& wait;
    ~Unlink() { g_closeWaits = wait.outer; }
  } unlink{wait};
  if (!desktop.windows.SendMessageCallbackA(window, win::kWmClose, 0, 0, CloseAnswered, wait.id)) return;
  const uint32_t start = desktop.system.GetTickCount();
  while (!wait.answered) {
    desktop.host.ProcessMessages();
    if (wait.answered || !ctx.fields.Running) return;
    const uint32_t elapsed = desktop.system.GetTickCount() - start;
    if (elapsed >= kCloseBoundMs) return;
    desktop.host.MsgWaitForMultipleObjects(std::min(kCloseSliceMs, kCloseBoundMs - elapsed));
  }
}

}  // namespace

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
        if (WindowHandle w = desktop.windows.FindWindowExA(title)) CloseWindowWaiting(ctx, w);
        break;
      case WindowVerb::Topmost:
        if (WindowHandle w = desktop.windows.FindWindowExA(title))
          desktop.windows.SetWindowPos(w, win::kHwndTopmost, 0, 0, 0, 0,
                                       win::kSwpNoSizeNoMove | win::kSwpAsyncWindowPos);
        break;
      case WindowVerb::NotTopmost:
        if (WindowHandle w = desktop.windows.FindWindowExA(title))
          desktop.windows.SetWindowPos(w, win::kHwndNoTopmost, 0, 0, 0, 0,
                                       win::kSwpNoSizeNoMove | win::kSwpAsyncWindowPos);
        break;
    }
  }
}

void KillProcessStatement(RunContext& ctx, Text line) { KillProcessByName(ctx.desktop, SquareText(line)); }

}  // namespace tamblo
