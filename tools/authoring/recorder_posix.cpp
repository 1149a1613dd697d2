// Without the Windows desktop there is nothing to record: the recorder is
// tamblo-cli.exe (or the screen spy) on Windows.
#include "recorder.h"
#include "tools/os/tool_error.h"

namespace tamblo {

std::vector<InputEvent> RecordDesktop(Hotkey, const std::function<void()>&) {
  throw ToolError(U8(u8"录制要在 Windows 桌面上进行：请在 Windows 上运行 tamblo-cli.exe record（或 tamblo-spy.exe）"));
}

}  // namespace tamblo
