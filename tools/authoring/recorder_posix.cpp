// Without the Windows desktop there is nothing to record: the recorder is
// tamblo-cli.exe (or the screen spy) on Windows.
#include "recorder.h"
#include "tools/script_source.h"

namespace tamblo {

std::vector<InputEvent> RecordDesktop(Hotkey, const std::function<void()>&) {
  throw ToolError("recording needs the Windows desktop: run tamblo-cli.exe record (or tamblo-spy.exe) on Windows");
}

}  // namespace tamblo
