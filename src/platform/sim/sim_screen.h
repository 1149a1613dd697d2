// The simulated screen: a rectangle of COLORREF pixels (0x00BBGGRR, black
// at first), read through device contexts; points off the screen read as
// CLR_INVALID.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "platform/sim/sim_core.h"

namespace tamblo {

class SimScreen : public ScreenService {
 public:
  explicit SimScreen(SimCore& core);

  // ---- set-up and inspection ----
  void SetScreenSize(int32_t width, int32_t height);
  ScreenPoint Size() const { return {screenWidth_, screenHeight_}; }
  void PaintPixel(int32_t x, int32_t y, uint32_t colour);
  void FillScreen(ScreenRect rect, uint32_t colour);
  uint64_t GetPixelCalls() const { return getPixelCalls_; }
  size_t OpenDCs() const { return dcs_.size(); }
  // A screen capture not yet ended (EndScreenCapture).
  bool ScreenCaptureHeld() const { return !capture_.empty(); }
  // The process has ended: the system releases its device contexts and memory.
  void ReleaseDCsAtExit() {
    dcs_.clear();
    EndScreenCapture();
  }

  // ---- the calls ----
  HandleValue GetDC(WindowHandle window) override;
  int ReleaseDC(WindowHandle window, HandleValue dc) override;
  uint32_t GetPixel(HandleValue dc, int32_t x, int32_t y) override;
  const uint32_t* CaptureScreen(HandleValue dc, int32_t left, int32_t top, int32_t width, int32_t height) override;
  void EndScreenCapture() override { std::vector<uint32_t>().swap(capture_); }
  ScreenRect ScreenBounds() override { return {0, 0, screenWidth_, screenHeight_}; }
  ScreenPoint PrimaryScreenSize() override { return Size(); }

 private:
  SimCore& core_;
  int32_t screenWidth_ = 1280, screenHeight_ = 1024;
  std::vector<uint32_t> screen_;
  std::vector<uint32_t> capture_;  // the last CaptureScreen, in the screen's byte order
  std::set<HandleValue> dcs_;
  uint64_t getPixelCalls_ = 0;
};

}  // namespace tamblo
