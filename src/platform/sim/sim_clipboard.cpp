#include "platform/sim/sim_clipboard.h"

namespace tamblo {

bool SimClipboard::OpenClipboard(WindowHandle owner) {
  core_.Record("OpenClipboard", owner);
  if (clipboardHeldElsewhere_ || clipboardOpen_) return false;
  clipboardOpen_ = true;
  return true;
}

bool SimClipboard::EmptyClipboard() {
  core_.Record("EmptyClipboard");
  if (!clipboardOpen_) return false;
  clipboard_.clear();
  return true;
}

bool SimClipboard::SetClipboardText(ByteText bytes) {
  core_.Record("SetClipboardData", "CF_TEXT", bytes);
  if (!clipboardOpen_) return false;
  clipboard_.assign(bytes.data(), bytes.size());
  return true;
}

bool SimClipboard::CloseClipboard() {
  core_.Record("CloseClipboard");
  if (!clipboardOpen_) return false;
  clipboardOpen_ = false;
  return true;
}

}  // namespace tamblo
