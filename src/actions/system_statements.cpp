#include "actions/system_statements.h"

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
  const Text speed = SquareText(line);
  if (speed == "慢") VolumeUpSlow(ctx.platform);
  if (speed == "中") VolumeUpMedium(ctx.platform);
  if (speed == "快") VolumeUpFast(ctx.platform);
}

void VolumeDownStatement(RunContext& ctx, Text line) {
  const Text speed = SquareText(line);
  if (speed == "慢") VolumeDownSlow(ctx.platform);
  if (speed == "中") VolumeDownMedium(ctx.platform);
  if (speed == "快") VolumeDownFast(ctx.platform);
}

}  // namespace tamblo
