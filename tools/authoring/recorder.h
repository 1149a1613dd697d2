// Recording the real desktop: the part of the recorder that needs Windows.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "recording.h"
#include "tools/os/tool_platform.h"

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

// Where a recording goes, opened before anything is recorded, so that a
// missing or unwritable folder or an existing file (without `replace`) is
// said at once rather than after the whole recording: the constructor
// creates the temporary file that Save fills and renames into place, and
// throws ToolError when it cannot, or when the file name (UTF-8, like every
// path the tools take) makes no section name.
class RecordingOutput {
 public:
  RecordingOutput(std::string path, bool gbk, bool replace);
  // Builds the package of `events` (section named after the path) and writes
  // it, UTF-8 or, with `gbk`, code page 936. When the final write still
  // fails, the package goes to a recovery file (beside the output, or in
  // the temporary folder when that fails too) and ToolError says where.
  RecordedPackage Save(const std::vector<InputEvent>& events, RecordingOptions options);
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  bool gbk_;
  std::unique_ptr<OutputFile> file_;
};

// A RecordingOutput for `path`, with the folder's absence said as such.
RecordingOutput OpenRecordingOutput(const std::string& path, bool gbk, bool replace);

// The recovery file for `path`: "NAME.recoveredN.txt" beside it, N the first
// number free; with `folder`, the same name there.
std::string RecoveryPath(const std::string& folder, const std::string& path);

}  // namespace tamblo
