// Recording the real desktop: the part of the recorder that needs Windows.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "recording.h"

namespace tamblo {

// Records mouse buttons, the wheel and keys from low-level hooks until the
// stop hotkey, dispatching the thread's messages meanwhile (the caller's
// windows keep working). Button events carry the cursor as GetCursorPos
// gives it to this process, the coordinates SetCursorPos takes in the
// runner, which declares the same DPI awareness. `ready` runs once the
// hooks are in place. Throws ToolError when the desktop cannot be recorded
// (not Windows, hooks refused).
std::vector<InputEvent> RecordDesktop(Hotkey stop, const std::function<void()>& ready);

}  // namespace tamblo

namespace tamblo {

// Builds the package of `events` (section named after `path`, which is
// UTF-8 like every path the tools take), and writes it
// to `path` as UTF-8 or, with `gbk`, code page 936, through a temporary file
// renamed into place (an existing file is replaced only with `replace`).
// Throws ToolError when the file name makes no section name or the file
// cannot be written.
RecordedPackage SaveRecording(const std::string& path, const std::vector<InputEvent>& events, RecordingOptions options,
                              bool gbk, bool replace);

}  // namespace tamblo
