/*
 * Carries out the script statements that put something before the user or hold back input:
 * notification icon, balloon, splash window, message box, beep and input lock. Each handler cuts
 * its arguments out of the line's brackets and passes them to the desktop's interfaces. What must
 * outlast a statement is kept in the run context: the icon's state, the splash text and duration,
 * and the address of BlockInput.
 */
#include "actions/display_statements.h"

#include "script/script_errors.h"
#include "sysops/windows_processes.h"
#include "ui/splash.h"

namespace tamblo {

namespace {

constexpr Text kCaption = "提醒！";

void SetTrayVisible(RunContext& ctx, bool visible) {
  if (ctx.trayVisible == visible) return;  // only a change acts
  if (!ctx.desktop.tray.TraySetVisible(visible))
    throw ScriptError(visible ? "Cannot add the notification icon" : "Cannot remove the notification icon");
  // Set only after success, so a failed change is tried again by the next such statement.
  ctx.trayVisible = visible;
}

// The address is looked up afresh on each call; when it cannot be found, the statement does
// nothing and raises no error.
void BlockInputThroughUser32(RunContext& ctx, int32_t block) {
  if (BindUser32Proc(ctx.desktop, "USER32.DLL", "BlockInput", ctx.fields.BlockInputProc))
    ctx.desktop.input.CallBlockInput(ctx.fields.BlockInputProc, block);
}

}  // namespace

bool BindUser32Proc(const Desktop& desktop, Text library, Text procedure, uintptr_t& proc) {
  // Cleared first, so that no failure below leaves an old address behind.
  proc = 0;
  if (desktop.input.LoadLibraryA(library) == 0) return false;
  const HandleValue module = desktop.input.GetModuleHandleA(library);
  if (module == 0) return false;
  proc = desktop.input.GetProcAddress(module, procedure);
  return proc != 0;
}

void BalloonStatement(RunContext& ctx, Text line) {
  const Text text = SquareText(line);
  ctx.desktop.tray.TrayShowBalloon(kCaption, text.substr(0, 255), 5000, 1);
}

Text SplashDurationText(Text line) {
  const int len = static_cast<int>(line.size());
  // The length test comes first because len - 2 would wrap to a huge offset on a shorter line.
  if (len >= 2 && line.substr(static_cast<size_t>(len - 2)) == kLabelEndMark) return CaretSquareText(line);
  const int rb = PositionFromEnd(line, ']');
  // If rb counts from the end with the last character as 1, "abc]12" gives rb = 3 and a start of
  // 5, just past the bracket.
  return Substring(line, len - rb + 2, rb);
}

// The text and duration are stored in the host fields before the window
// shows, so a run nested in its modal loop sees them.
void SplashStatement(RunContext& ctx, Text line) {
  const Text text = SquareText(line);
  const int32_t durationMs = TextToInteger(SplashDurationText(line));
  ctx.fields.SplashText.assign(text.data(), text.size());
  ctx.fields.SplashDuration = durationMs;
  ShowSplash(ctx.desktop, ctx.fields.SplashText, durationMs);
}

void HideProgramStatement(RunContext& ctx, Text) { SetTrayVisible(ctx, false); }
void ShowProgramStatement(RunContext& ctx, Text) { SetTrayVisible(ctx, true); }

// TRUE is passed with all bits set.
void LockInputStatement(RunContext& ctx, Text) { BlockInputThroughUser32(ctx, -1); }
void UnlockInputStatement(RunContext& ctx, Text) { BlockInputThroughUser32(ctx, 0); }

// The duration stands in square brackets and the frequency in round ones; PlayBeep takes the
// frequency first.
void BeepStatement(RunContext& ctx, Text line) {
  const int32_t ms = TextToInteger(SquareText(line));
  const int32_t hz = TextToInteger(ParenText(line));
  PlayBeep(ctx.desktop, hz, ms);
}

void MessageStatement(RunContext& ctx, Text line) {
  const Desktop& desktop = ctx.desktop;
  WindowHandle owner = desktop.dialogs.GetActiveWindow();
  // With no active window in this thread, the host's last active popup owns the box.
  if (owner == 0) owner = desktop.dialogs.GetLastActivePopup(desktop.host.HostWindow());
  desktop.dialogs.MessageBoxA(owner, SquareText(line), kCaption, win::kMbOk);
}

}  // namespace tamblo
