#include "actions/system_statements.h"

#include "script/statement_forms.h"
#include "sysops/files.h"
#include "sysops/power.h"
#include "sysops/volume.h"

namespace tamblo {

void DeleteFilesStatement(RunContext& ctx, Text line) {
  DeleteFiles(ctx.platform, SquareText(line), "", kMustBeFile, kFileDelete);
}

void OpenFileStatement(RunContext& ctx, Text line) {
  Platform& p = ctx.platform;
  const Text file = SquareText(line);
  const int n = static_cast<int>(file.size());
  if (Substring(file, n - 2, n) == "lnk") {
    std::string target;
    ResolveShortcut(p, file, target);
    p.ShellExecuteA(p.HostWindow(), "open", target, win::kSwShow);
  } else {
    p.ShellExecuteA(p.HostWindow(), "open", file, win::kSwShow);
  }
}

void ShutdownStatement(RunContext& ctx, Text) { ExitWindowsWithPrivilege(ctx.platform, kEwxPowerOff); }
void RestartStatement(RunContext& ctx, Text) { ExitWindowsWithPrivilege(ctx.platform, kEwxReboot); }

void VolumeUpStatement(RunContext& ctx, Text line) {
  const FormWord* speed = FindWord(kVolumeSpeeds, SquareText(line));
  if (speed == nullptr) return;
  switch (static_cast<VolumeSpeed>(speed->value)) {
    case VolumeSpeed::Slow: VolumeUpSlow(ctx.platform); break;
    case VolumeSpeed::Medium: VolumeUpMedium(ctx.platform); break;
    case VolumeSpeed::Fast: VolumeUpFast(ctx.platform); break;
  }
}

void VolumeDownStatement(RunContext& ctx, Text line) {
  const FormWord* speed = FindWord(kVolumeSpeeds, SquareText(line));
  if (speed == nullptr) return;
  switch (static_cast<VolumeSpeed>(speed->value)) {
    case VolumeSpeed::Slow: VolumeDownSlow(ctx.platform); break;
    case VolumeSpeed::Medium: VolumeDownMedium(ctx.platform); break;
    case VolumeSpeed::Fast: VolumeDownFast(ctx.platform); break;
  }
}

}  // namespace tamblo
