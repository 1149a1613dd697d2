// The clipboard on the real desktop: CF_TEXT in movable shared memory.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace tamblo {

class Win32Clipboard final : public ClipboardService {
 public:
  bool OpenClipboard(WindowHandle owner) override;
  bool EmptyClipboard() override;
  bool SetClipboardText(ByteText bytes) override;
  bool CloseClipboard() override;
};

}  // namespace tamblo
