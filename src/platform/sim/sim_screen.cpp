#include "platform/sim/sim_screen.h"

#include <algorithm>

namespace tamblo {

SimScreen::SimScreen(SimCore& core) : core_(core) {
  screen_.assign(static_cast<size_t>(screenWidth_) * static_cast<size_t>(screenHeight_), 0);
}

void SimScreen::SetScreenSize(int32_t width, int32_t height) {
  screenWidth_ = width;
  screenHeight_ = height;
  screen_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
}

void SimScreen::PaintPixel(int32_t x, int32_t y, uint32_t colour) {
  if (x < 0 || y < 0 || x >= screenWidth_ || y >= screenHeight_) return;
  screen_[static_cast<size_t>(y) * static_cast<size_t>(screenWidth_) + static_cast<size_t>(x)] = colour;
}

void SimScreen::FillScreen(ScreenRect rect, uint32_t colour) {
  // Clipped first: a rectangle of 2^31 pixels a side would otherwise be walked point by point.
  const int32_t left = std::max(rect.left, 0), top = std::max(rect.top, 0);
  const int32_t right = std::min(rect.right, screenWidth_), bottom = std::min(rect.bottom, screenHeight_);
  for (int32_t y = top; y < bottom; ++y) {
    for (int32_t x = left; x < right; ++x) PaintPixel(x, y, colour);
  }
}

HandleValue SimScreen::GetDC(WindowHandle window) {
  core_.Record("GetDC", window);
  const HandleValue h = core_.NewHandleValue();
  dcs_.insert(h);
  return h;
}

int SimScreen::ReleaseDC(WindowHandle window, HandleValue dc) {
  core_.Record("ReleaseDC", window, dc);
  return dcs_.erase(dc) ? 1 : 0;
}

uint32_t SimScreen::GetPixel(HandleValue dc, int32_t x, int32_t y) {
  ++getPixelCalls_;
  if (!dcs_.count(dc) || x < 0 || y < 0 || x >= screenWidth_ || y >= screenHeight_) return win::kClrInvalid;
  return screen_[static_cast<size_t>(y) * static_cast<size_t>(screenWidth_) + static_cast<size_t>(x)];
}

bool SimScreen::CaptureScreen(HandleValue dc, int32_t left, int32_t top, int32_t width, int32_t height,
                              uint32_t* pixels) {
  core_.Record("CaptureScreen", left, top, width, height);
  if (!dcs_.count(dc) || width < 0 || height < 0) return false;
  // Columns [colStart, colEnd) of each row lie on the screen.
  const int64_t colStart = std::clamp<int64_t>(-int64_t{left}, 0, width);
  const int64_t colEnd = std::clamp<int64_t>(int64_t{screenWidth_} - left, colStart, width);
  for (int32_t row = 0; row < height; ++row) {
    uint32_t* out = pixels + static_cast<size_t>(row) * static_cast<size_t>(width);
    const int64_t y = int64_t{top} + row;
    if (y < 0 || y >= screenHeight_ || colStart == colEnd) {
      std::fill(out, out + width, win::kClrInvalid);
      continue;
    }
    std::fill(out, out + colStart, win::kClrInvalid);
    const uint32_t* in = screen_.data() + static_cast<size_t>(y) * static_cast<size_t>(screenWidth_) +
                         static_cast<size_t>(int64_t{left} + colStart);
    std::copy(in, in + (colEnd - colStart), out + colStart);
    std::fill(out + colEnd, out + width, win::kClrInvalid);
  }
  return true;
}

}  // namespace tamblo
