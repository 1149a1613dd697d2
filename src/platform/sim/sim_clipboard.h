// The simulated clipboard: one CF_TEXT text, open to one program at a time;
// another program may hold it open.
#pragma once

#include <string>

#include "platform/sim/sim_core.h"

namespace tamblo {

class SimClipboard : public ClipboardService {
 public:
  explicit SimClipboard(SimCore& core) : core_(core) {}

  // ---- set-up and inspection ----
  void HoldClipboardElsewhere(bool held) { clipboardHeldElsewhere_ = held; }
  const std::string& ClipboardText() const { return clipboard_; }
  bool ClipboardOpen() const { return clipboardOpen_; }
  // The process has ended: the system closes its clipboard.
  void ReleaseClipboardAtExit() { clipboardOpen_ = false; }

  // ---- the calls ----
  bool OpenClipboard(WindowHandle owner) override;
  bool EmptyClipboard() override;
  bool SetClipboardText(ByteText bytes) override;
  bool CloseClipboard() override;

 private:
  SimCore& core_;
  bool clipboardHeldElsewhere_ = false;
  bool clipboardOpen_ = false;
  std::string clipboard_;
};

}  // namespace tamblo
