#include "platform/sim/sim_clipboard.h"

namespace tamblo {

bool SimClipboard::OpenClipboard(WindowHandle owner) {
  core_.Record("OpenClipboard", owner);
  // The window that has it open may open it again (one close still closes
  // it); any other window fails until then.
  if (clipboardHeldElsewhere_) return false;
  if (clipboardOpen_) return owner == openedBy_;
  clipboardOpen_ = true;
  openedBy_ = owner;
  return true;
}

bool SimClipboard::EmptyClipboard() {
  core_.Record("EmptyClipboard");
  if (!clipboardOpen_) return false;
  clipboard_.clear();
  hasText_ = false;
  return true;
}

bool SimClipboard::SetClipboardText(ByteText bytes) {
  core_.Record("SetClipboardData", "CF_TEXT", bytes);
  if (!clipboardOpen_) return false;
  clipboard_.assign(bytes.data(), bytes.size());
  hasText_ = true;
  return true;
}

bool SimClipboard::CloseClipboard() {
  core_.Record("CloseClipboard");
  if (!clipboardOpen_) return false;
  clipboardOpen_ = false;
  return true;
}

}  // namespace tamblo
