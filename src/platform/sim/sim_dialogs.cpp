#include "platform/sim/sim_dialogs.h"

#include <algorithm>

namespace tamblo {

// ---- message boxes ----

void SimDialogs::ShowErrorMessage(ByteText text) {
  core_.Record("ShowErrorMessage", text);
  errorMessages_.emplace_back(text);
}

int SimDialogs::MessageBoxA(WindowHandle owner, ByteText text, ByteText caption, uint32_t type) {
  core_.Record("MessageBoxA", owner, text, caption, type);
  messageBoxes_.push_back({owner, std::string(text), std::string(caption), type});
  // A message box runs its own modal loop until it is closed.
  host_.PumpUntil(core_.Now() + messageBoxOpenMs_);
  return win::kIdOk;
}

WindowHandle SimDialogs::GetActiveWindow() {
  core_.Record("GetActiveWindow");
  core_.Result(activeWindow_);
  return activeWindow_;
}

WindowHandle SimDialogs::GetLastActivePopup(WindowHandle window) {
  core_.Record("GetLastActivePopup", window);
  return window;
}

void SimDialogs::ShowMessage(ByteText text) {
  core_.Record("ShowMessage", text);
  plainMessages_.emplace_back(text);
  host_.PumpUntil(core_.Now() + messageBoxOpenMs_);
}

// ---- splash window and information dialog ----

int32_t SimDialogs::MeasureSplashText(ByteText text) {
  // A model of Arial at 12 pixels: 7 pixels per shown ASCII character and
  // 12 per double-byte character; "&" is not shown, "&&" shows one "&".
  int32_t width = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '&') {
      if (i + 1 < text.size() && text[i + 1] == '&') {
        ++i;
        width += 7;
      }
      continue;
    }
    if (c >= 0x81 && c <= 0xFE && i + 1 < text.size()) {
      ++i;
      width += 12;
    } else {
      width += 7;
    }
  }
  core_.Record("MeasureSplashText", text);
  core_.Result(width);
  return width;
}

void SimDialogs::RunSplashWindow(ByteText text, int32_t left, int32_t top, int32_t width, int32_t height,
                                 uint32_t intervalMs) {
  core_.Record("RunSplashWindow", text, left, top, width, height, intervalMs);
  const size_t index = splashes_.size();
  splashes_.push_back({std::string(text), left, top, width, height, intervalMs, core_.Now(), 0});
  ++openSplashes_;
  const uint64_t tick = core_.Now() + intervalMs;  // the timer starts before the fade-in
  core_.Advance(500);                              // fade-in, no messages processed
  host_.PumpUntil(std::max(core_.Now(), tick));    // the modal loop until this window's tick
  core_.Advance(500);                              // fade-out
  splashes_[index].closedAt = core_.Now();
  --openSplashes_;
}

void SimDialogs::RunInformationDialog(const InformationDialogContents& contents) {
  core_.Record("RunInformationDialog", contents.caption);
  dialogs_.push_back(contents);
  dialogShowing_ = true;
  host_.PumpUntil(core_.Now() + dialogOpenMs_);
  dialogShowing_ = false;
}

}  // namespace tamblo
