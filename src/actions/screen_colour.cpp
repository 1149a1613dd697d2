#include "actions/screen_colour.h"

#include <algorithm>

namespace tamblo {

namespace {

// The value whose colour text is exactly `text`, when there is one: upper-case
// hex digits, at least 6, with no padding zero beyond the sixth digit.
bool ColourValueOfText(std::string_view text, uint32_t& value) {
  if (text.size() < 6 || text.size() > 8) return false;
  if (text.size() > 6 && text[0] == '0') return false;
  uint32_t v = 0;
  for (char c : text) {
    int d;
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (c >= 'A' && c <= 'F') {
      d = c - 'A' + 10;
    } else {
      return false;
    }
    v = v * 16 + static_cast<uint32_t>(d);
  }
  value = v;
  return true;
}

// Releases the screen DC on every way out.
struct ScreenDC {
  ScreenService& screen;
  HandleValue dc;
  explicit ScreenDC(ScreenService& s) : screen(s), dc(s.GetDC(0)) {}
  ~ScreenDC() { screen.ReleaseDC(0, dc); }
};

// First position >= from of the sequence start, start + step, ...
int64_t FirstAtOrAfter(int64_t start, int64_t step, int64_t from) {
  if (from <= start) return start;
  return start + (from - start + step - 1) / step * step;
}

}  // namespace

std::string ColourText(uint32_t colour) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (int shift = 28; shift >= 0; shift -= 4) {
    const char d = kDigits[(colour >> shift) & 0xF];
    if (out.empty() && d == '0' && shift >= 24) continue;  // pad to 6 digits only
    out.push_back(d);
  }
  return out;
}

std::string ScreenPixelHex(const Desktop& desktop, int32_t x, int32_t y) {
  ScreenDC screen(desktop.screen);
  return ColourText(desktop.screen.GetPixel(screen.dc, x, y));
}

bool FindColourOnScreenPerPoint(const Desktop& desktop, int32_t left, int32_t top, int32_t right, int32_t bottom,
                                std::string_view colour, int32_t step, FoundColour& found) {
  ScreenDC screen(desktop.screen);
  if (step < 1) return false;
  for (int64_t x = left; x < right; x += step) {
    for (int64_t y = top; y < bottom; y += step) {
      const auto px = static_cast<int32_t>(x), py = static_cast<int32_t>(y);
      if (ColourText(desktop.screen.GetPixel(screen.dc, px, py)) == colour) {
        found.FoundColourX = px;
        found.FoundColourY = py;
        return true;
      }
    }
  }
  return false;
}

bool FindColourOnScreen(const Desktop& desktop, int32_t left, int32_t top, int32_t right, int32_t bottom,
                        std::string_view colour, int32_t step, FoundColour& found) {
  ScreenDC screen(desktop.screen);
  uint32_t target;
  // A text that no pixel value produces matches nothing.
  if (step < 1 || left >= right || top >= bottom || !ColourValueOfText(colour, target)) return false;
  // A screen pixel reads as 24 bits or as CLR_INVALID: a wider value matches
  // no point, and is answered without reading the screen.
  if (target > 0xFFFFFF && target != win::kClrInvalid) return false;
  const ScreenRect bounds = desktop.screen.ScreenBounds();
  // The captured part: the rectangle clipped to the screen.
  const int64_t capLeft = std::max<int64_t>(left, bounds.left), capRight = std::min<int64_t>(right, bounds.right);
  const int64_t capTop = std::max<int64_t>(top, bounds.top), capBottom = std::min<int64_t>(bottom, bounds.bottom);
  const int64_t capWidth = std::max<int64_t>(0, capRight - capLeft),
                capHeight = std::max<int64_t>(0, capBottom - capTop);
  // Without memory for the capture the search reads point by point.
  const uint32_t* pixels = nullptr;
  if (capWidth > 0 && capHeight > 0 && target != win::kClrInvalid)
    pixels = desktop.screen.CaptureScreen(screen.dc, static_cast<int32_t>(capLeft), static_cast<int32_t>(capTop),
                                          static_cast<int32_t>(capWidth), static_cast<int32_t>(capHeight));
  // Frees the capture on every way out.
  struct CaptureEnd {
    ScreenService& screen;
    bool held;
    ~CaptureEnd() {
      if (held) screen.EndScreenCapture();
    }
  } captureEnd{desktop.screen, pixels != nullptr};
  auto report = [&](int64_t x, int64_t y) {
    found.FoundColourX = static_cast<int32_t>(x);
    found.FoundColourY = static_cast<int32_t>(y);
    return true;
  };
  if (target == win::kClrInvalid) {
    // Only points outside the screen read as unreadable: the first of them
    // in scan order. A column beside the screen is unreadable from its top.
    for (int64_t x = left; x < right; x += step) {
      if (x < capLeft || x >= capRight || capHeight == 0) return report(x, top);
      if (top < capTop) return report(x, top);
      const int64_t below = FirstAtOrAfter(top, step, capBottom);
      if (below < bottom) return report(x, below);
      // Every on-screen column reads the same way: go on beside the screen.
      x = FirstAtOrAfter(left, step, capRight) - step;
    }
    return false;
  }
  // A readable colour can only be on the screen: scan the captured part.
  const int64_t firstX = FirstAtOrAfter(left, step, capLeft), firstY = FirstAtOrAfter(top, step, capTop);
  if (!pixels) {
    for (int64_t x = firstX; x < capRight; x += step) {
      for (int64_t y = firstY; y < capBottom; y += step) {
        if (desktop.screen.GetPixel(screen.dc, static_cast<int32_t>(x), static_cast<int32_t>(y)) == target)
          return report(x, y);
      }
    }
    return false;
  }
  // The screen holds 0x00RRGGBB, COLORREF is 0x00BBGGRR: swap the target
  // once instead of every pixel, and ignore the top byte the screen leaves.
  const uint32_t want = ((target & 0xFF) << 16) | (target & 0xFF00) | ((target >> 16) & 0xFF);
  // Row by row through memory, keeping the match that comes first in column
  // order: the smallest x, and for it the smallest y (the first row that has it).
  // Word-sized offsets into the row, not 64-bit coordinates, in the inner
  // loop: on the 32-bit runner each 64-bit add and compare is two
  // instructions. Offsets stay below the screen's width plus one step.
  int64_t bestX = capRight, bestY = 0;
  const auto stride = static_cast<size_t>(step), first = static_cast<size_t>(firstX - capLeft);
  for (int64_t y = firstY; y < capBottom; y += step) {
    const uint32_t* row = pixels + static_cast<size_t>((y - capTop) * capWidth);
    const auto end = static_cast<size_t>(bestX - capLeft);
    size_t k = first;
    if (stride == 1) {  // the usual step, kept to a load, a mask and a compare
      while (k < end && (row[k] & 0xFFFFFF) != want) ++k;
    } else {
      while (k < end && (row[k] & 0xFFFFFF) != want) k += stride;
    }
    if (k < end) {
      bestX = capLeft + static_cast<int64_t>(k);
      bestY = y;
    }
  }
  if (bestX < capRight) return report(bestX, bestY);
  return false;
}

}  // namespace tamblo
