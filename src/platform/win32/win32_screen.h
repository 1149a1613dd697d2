// The screen on the real desktop: device contexts, single pixels, one
// capture of a rectangle for the colour search, the screen's bounds and
// the primary screen's size.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace tamblo {

class Win32Screen final : public ScreenService {
 public:
  Win32Screen() = default;
  ~Win32Screen() { EndScreenCapture(); }
  Win32Screen(const Win32Screen&) = delete;
  Win32Screen& operator=(const Win32Screen&) = delete;

  HandleValue GetDC(WindowHandle window) override;
  int ReleaseDC(WindowHandle window, HandleValue dc) override;
  uint32_t GetPixel(HandleValue dc, int32_t x, int32_t y) override;
  const uint32_t* CaptureScreen(HandleValue dc, int32_t left, int32_t top, int32_t width, int32_t height) override;
  void EndScreenCapture() override;
  ScreenRect ScreenBounds() override;
  ScreenPoint PrimaryScreenSize() override;

 private:
  // The last screen capture: a memory DC with a DIB section.
  void* captureDC_ = nullptr;
  void* captureBitmap_ = nullptr;
  void* captureOld_ = nullptr;
};

}  // namespace tamblo
