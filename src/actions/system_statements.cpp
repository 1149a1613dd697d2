/*
 * Carries out file, power and volume statements by passing the bracketed text, or a fixed flag, to
 * the sysops helpers or the shell. The handlers keep no state between calls.
 */
#include "actions/system_statements.h"

#include "script/statement_forms.h"
#include "sysops/files.h"
#include "sysops/power.h"
#include "sysops/volume.h"

namespace tamblo {

void DeleteFilesStatement(RunContext& ctx, Text line) {
  DeleteFiles(ctx.desktop, SquareText(line), "", kMustBeFile, kFileDelete);
}

void OpenFileStatement(RunContext& ctx, Text line) {
  const Desktop& desktop = ctx.desktop;
  const Text file = SquareText(line);
  const int n = static_cast<int>(file.size());
  // Looks at the last three characters only, in lower case and without the dot: for "a.lnk" n is 5
  // and characters 3 to 5 are "lnk".
  if (Substring(file, n - 2, n) == "lnk") {
    std::string target;
    ResolveShortcut(desktop, file, target);
    // Opens what the shortcut points to, not the shortcut file itself.
    desktop.files.ShellExecuteA(desktop.host.HostWindow(), "open", target, win::kSwShow);
  } else {
    desktop.files.ShellExecuteA(desktop.host.HostWindow(), "open", file, win::kSwShow);
  }
}

// The line is unused because the keyword alone decides the action; only the flag differs from a
// restart.
void ShutdownStatement(RunContext& ctx, Text) { ExitWindowsWithPrivilege(ctx.desktop, kEwxPowerOff); }
void RestartStatement(RunContext& ctx, Text) { ExitWindowsWithPrivilege(ctx.desktop, kEwxReboot); }

void VolumeUpStatement(RunContext& ctx, Text line) {
  const FormWord* speed = FindWord(kVolumeSpeeds, SquareText(line));
  // A speed word outside kVolumeSpeeds changes nothing and raises no error.
  if (speed == nullptr) return;
  switch (static_cast<VolumeSpeed>(speed->value)) {
    case VolumeSpeed::Slow: VolumeUpSlow(ctx.desktop); break;
    case VolumeSpeed::Medium: VolumeUpMedium(ctx.desktop); break;
    case VolumeSpeed::Fast: VolumeUpFast(ctx.desktop); break;
  }
}

void VolumeDownStatement(RunContext& ctx, Text line) {
  const FormWord* speed = FindWord(kVolumeSpeeds, SquareText(line));
  if (speed == nullptr) return;
  // The cast relies on kVolumeSpeeds holding VolumeSpeed values, so a new speed needs a case here
  // and in VolumeUpStatement.
  switch (static_cast<VolumeSpeed>(speed->value)) {
    case VolumeSpeed::Slow: VolumeDownSlow(ctx.desktop); break;
    case VolumeSpeed::Medium: VolumeDownMedium(ctx.desktop); break;
    case VolumeSpeed::Fast: VolumeDownFast(ctx.desktop); break;
  }
}

}  // namespace tamblo
