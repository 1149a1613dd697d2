/*
 * Holds the screen as one array of pixels, row after row, which tests paint and the program reads
 * through a device context. GetPixel reads a single point, while CaptureScreen copies a whole
 * rectangle with the colour bytes reordered. Both need a handle from GetDC that has not been
 * released.
 */
#include "platform/sim/sim_screen.h"

#include <algorithm>

namespace tamblo {

SimScreen::SimScreen(SimCore& core) : core_(core) {
  screen_.assign(static_cast<size_t>(screenWidth_) * static_cast<size_t>(screenHeight_), 0);
}

void SimScreen::SetScreenSize(int32_t width, int32_t height) {
  screenWidth_ = width;
  screenHeight_ = height;
  // Resizing also wipes the screen to 0, so painting has to come after it.
  screen_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
}

void SimScreen::PaintPixel(int32_t x, int32_t y, uint32_t colour) {
  if (x < 0 || y < 0 || x >= screenWidth_ || y >= screenHeight_) return;
  screen_[static_cast<size_t>(y) * static_cast<size_t>(screenWidth_) + static_cast<size_t>(x)] = colour;
}

void SimScreen::FillScreen(ScreenRect rect, uint32_t colour) {
  // Clipped first: a rectangle of 2^31 pixels a side would otherwise be walked point by point.
  const int32_t left = std::max(rect.left, 0), top = std::max(rect.top, 0);
  // Right and bottom are exclusive: a span from -5 to 3 fills columns 0, 1 and 2. A rectangle
  // wholly off the screen runs no loop.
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
  // A point off the screen or a released handle gives the invalid colour. Calls are counted here
  // and not logged.
  if (!dcs_.count(dc) || x < 0 || y < 0 || x >= screenWidth_ || y >= screenHeight_) return win::kClrInvalid;
  return screen_[static_cast<size_t>(y) * static_cast<size_t>(screenWidth_) + static_cast<size_t>(x)];
}

const uint32_t* SimScreen::CaptureScreen(HandleValue dc, int32_t left, int32_t top, int32_t width, int32_t height) {
  core_.Record("CaptureScreen", left, top, width, height);
  EndScreenCapture();
  // A rectangle partly off the screen is refused whole, not clipped. The sums are 64-bit because
  // left near the int32_t maximum plus width would overflow.
  if (!dcs_.count(dc) || width <= 0 || height <= 0 || left < 0 || top < 0 || int64_t{left} + width > screenWidth_ ||
      int64_t{top} + height > screenHeight_)
    return nullptr;
  // As the screen holds its pixels: 0x00RRGGBB, the reverse of COLORREF.
  capture_.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int32_t row = 0; row < height; ++row) {
    const uint32_t* in =
        screen_.data() + static_cast<size_t>(top + row) * static_cast<size_t>(screenWidth_) + static_cast<size_t>(left);
    uint32_t* out = capture_.data() + static_cast<size_t>(row) * static_cast<size_t>(width);
    for (int32_t col = 0; col < width; ++col) {
      const uint32_t v = in[col];
      // Swaps the lowest and third bytes, keeps the second and clears the top one: 0x00112233
      // becomes 0x00332211.
      out[col] = ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
    }
  }
  // The buffer belongs to this object and is reused, so the pointer must not be kept past the next
  // capture.
  return capture_.data();
}

}  // namespace tamblo
