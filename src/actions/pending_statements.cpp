/*
 * Accepts fourteen statements without acting on them: the handlers have empty bodies, and
 * IsPendingStatement recognises their lines by keyword.
 */
#include "actions/pending_statements.h"

namespace tamblo {

void BalloonStatement(RunContext&, Text) {}
void SplashStatement(RunContext&, Text) {}
void HideProgramStatement(RunContext&, Text) {}
void ShowProgramStatement(RunContext&, Text) {}
void LockInputStatement(RunContext&, Text) {}
void UnlockInputStatement(RunContext&, Text) {}
void BeepStatement(RunContext&, Text) {}
void MessageStatement(RunContext&, Text) {}

void DeleteFilesStatement(RunContext&, Text) {}
void OpenFileStatement(RunContext&, Text) {}
void ShutdownStatement(RunContext&, Text) {}
void RestartStatement(RunContext&, Text) {}
void VolumeUpStatement(RunContext&, Text) {}
void VolumeDownStatement(RunContext&, Text) {}

bool IsPendingStatement(Text line) {
  static constexpr Text kPending[] = {
      "弹出气泡", "溅射信息", "隐藏本程序", "显示本程序", "键盘鼠标锁定", "解除键盘鼠标锁定", "鸣响",
      "弹出信息", "删除文件", "打开文件", "关闭计算机", "重启计算机", "增大音量", "减小音量",
  };
  // Compares only the start of the line, so arguments do not matter. 解除键盘鼠标锁定 needs its own entry,
  // because 键盘鼠标锁定 is not at its start.
  for (Text k : kPending) {
    if (PrefixTest(line, k)) return true;
  }
  return false;
}

}  // namespace tamblo
