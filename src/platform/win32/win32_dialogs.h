// The runner's own modal windows on the real desktop: message boxes, the
// plain message dialog, the error handler's box, the splash window TF_js and
// the information dialog TF_msge, each run by the host's modal loop.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace tamblo {

class Win32Host;

class Win32Dialogs final : public DialogService {
 public:
  // The windows belong to `host`'s window and run its modal loop.
  explicit Win32Dialogs(Win32Host& host) : host_(host) {}

  int MessageBoxA(WindowHandle owner, ByteText text, ByteText caption, uint32_t type) override;
  void ShowErrorMessage(ByteText text) override;
  void ShowMessage(ByteText text) override;
  WindowHandle GetActiveWindow() override;
  WindowHandle GetLastActivePopup(WindowHandle window) override;
  int32_t MeasureSplashText(ByteText text) override;
  void RunSplashWindow(ByteText text, int32_t left, int32_t top, int32_t width, int32_t height,
                       uint32_t intervalMs) override;
  void RunInformationDialog(const InformationDialogContents& contents) override;

 private:
  Win32Host& host_;
};

}  // namespace tamblo
