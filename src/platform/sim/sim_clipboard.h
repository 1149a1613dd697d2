// The simulated clipboard: one CF_TEXT text or none, open to one window at
// a time; another program may hold it open.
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
  // Whether it holds CF_TEXT: none at first and after EmptyClipboard, until
  // SetClipboardText.
  bool ClipboardHasText() const { return hasText_; }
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
  WindowHandle openedBy_ = 0;
  std::string clipboard_;
  bool hasText_ = false;
};

}  // namespace tamblo
