// Screen pixels as the colour statements read them: the screen DC, single
// pixels inside and outside ScreenBounds, and captures of a rectangle,
// against an area this side painted itself.
#include <algorithm>

#include "contract.h"

namespace tamblo::contract {

namespace {

// COLORREF 0x00BBGGRR, and as a capture holds it, 0x00RRGGBB.
constexpr uint32_t kFirst = 0x00563412, kSecond = 0x00A0B0C0;
constexpr uint32_t AsCaptured(uint32_t colour) {
  return ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}
constexpr ScreenRect kArea = {600, 480, 640, 510};

bool Inside(const ScreenRect& r, int32_t x, int32_t y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

std::string Hex(uint32_t v) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out(8, '0');
  for (int i = 7; i >= 0; --i, v >>= 4) out[static_cast<size_t>(i)] = digits[v & 0xF];
  return out;
}

// A capture of (left, top, width, height) against the screen: every pixel
// of the painted area in it holds `colour`, and the points of a grid (every
// pixel of a small capture) hold what GetPixel reads there. The top byte of
// a captured pixel is not compared.
bool CaptureAgrees(ScreenService& screen, HandleValue dc, const uint32_t* pixels, const ScreenRect& at, uint32_t colour,
                   std::string& seen) {
  const int32_t width = at.right, height = at.bottom;
  const int32_t step = std::max(1, std::max(width, height) / 40);
  for (int32_t row = 0; row < height; ++row) {
    for (int32_t col = 0; col < width; ++col) {
      const int32_t x = at.left + col, y = at.top + row;
      const bool painted = Inside(kArea, x, y);
      if (!painted && (row % step != 0 || col % step != 0)) continue;
      const uint32_t got = pixels[static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(col)];
      const uint32_t want = AsCaptured(painted ? colour : screen.GetPixel(dc, x, y));
      if ((got & 0xFFFFFF) != want) {
        seen = "(" + std::to_string(x) + ", " + std::to_string(y) + ") holds " + Hex(got) + ", not " + Hex(want);
        return false;
      }
    }
  }
  seen = "agrees";
  return true;
}

}  // namespace

void RunScreenContract(Desk& desk, Report& report) {
  ScreenService& screen = desk.Desktop().screen;
  const std::string what = "screen: ";
  const HandleValue dc = screen.GetDC(0);
  if (dc == 0) {
    report.Check(false, what + "GetDC(0) gave no DC");
    return;
  }
  const ScreenRect b = screen.ScreenBounds();
  const ScreenPoint primary = screen.PrimaryScreenSize();
  report.Check(
      b.left <= 0 && b.top <= 0 && b.right >= primary.x && b.bottom >= primary.y && primary.x > 0 && primary.y > 0,
      what + "ScreenBounds (" + std::to_string(b.left) + ", " + std::to_string(b.top) + ", " + std::to_string(b.right) +
          ", " + std::to_string(b.bottom) + ") holds the primary screen, " + std::to_string(primary.x) + " x " +
          std::to_string(primary.y));
  if (!desk.PaintArea(kArea, kFirst)) {
    report.Check(false, what + "the area could not be painted");
    screen.ReleaseDC(0, dc);
    return;
  }

  struct PointCase {
    const char* name;
    int32_t x, y;
    bool readable;
  } const points[] = {
      {"a painted point", kArea.left + 3, kArea.top + 2, true},
      {"the first point of the screen", b.left, b.top, true},
      {"its last point", b.right - 1, b.bottom - 1, true},
      {"left of the screen", b.left - 1, b.top, false},
      {"above it", b.left, b.top - 1, false},
      {"right of it: right is exclusive", b.right, b.top, false},
      {"below it: bottom is exclusive", b.left, b.bottom, false},
      {"far off it", -100000, 100000, false},
  };
  for (const PointCase& c : points) {
    const uint32_t got = screen.GetPixel(dc, c.x, c.y);
    const bool ok =
        c.readable ? got != win::kClrInvalid && (!Inside(kArea, c.x, c.y) || got == kFirst) : got == win::kClrInvalid;
    report.Check(ok, what + "GetPixel: " + c.name + " reads " + Hex(got));
  }

  // Rectangles as (left, top, width, height).
  struct CaptureCase {
    const char* name;
    ScreenRect at;
    bool taken;
  } const captures[] = {
      {"around the painted area", {kArea.left - 5, kArea.top - 4, 50, 38}, true},
      {"the whole screen", {b.left, b.top, b.right - b.left, b.bottom - b.top}, true},
      {"the last corner, inside", {b.right - 8, b.bottom - 6, 8, 6}, true},
      {"one column left of the screen", {b.left - 1, b.top, 8, 6}, false},
      {"one row above it", {b.left, b.top - 1, 8, 6}, false},
      {"one column past its right", {b.right - 7, b.top, 8, 6}, false},
      {"one row past its bottom", {b.left, b.bottom - 5, 8, 6}, false},
      {"no width", {kArea.left, kArea.top, 0, 6}, false},
      {"no height", {kArea.left, kArea.top, 8, 0}, false},
      {"a negative width", {kArea.right, kArea.top, -8, 6}, false},
  };
  for (const CaptureCase& c : captures) {
    const std::string name = what + "CaptureScreen " + c.name;
    const uint32_t* pixels = screen.CaptureScreen(dc, c.at.left, c.at.top, c.at.right, c.at.bottom);
    if (!c.taken) {
      report.Check(pixels == nullptr, name + (pixels ? ": gave pixels" : ": gave none"));
      continue;
    }
    std::string seen = "gave none";
    const bool agrees = pixels && CaptureAgrees(screen, dc, pixels, c.at, kFirst, seen);
    report.Check(agrees, name + ": " + seen);
  }

  // A capture is memory of its own: it keeps what the screen held when it
  // was taken, through the screen's later changes, until the next capture
  // or EndScreenCapture.
  const ScreenRect around = {kArea.left - 5, kArea.top - 4, 50, 38};
  const uint32_t* kept = screen.CaptureScreen(dc, around.left, around.top, around.right, around.bottom);
  if (!kept || !desk.PaintArea(kArea, kSecond)) {
    report.Check(false, what + "the area could not be captured and painted again");
  } else {
    const uint32_t now = screen.GetPixel(dc, kArea.left + 1, kArea.top + 1);
    report.Check(now == kSecond, what + "the area painted again reads " + Hex(now));
    std::string seen;
    const bool keeps = CaptureAgrees(screen, dc, kept, around, kFirst, seen);
    report.Check(keeps, what + "the capture taken before still holds the first colour: " + seen);
    screen.EndScreenCapture();
    screen.EndScreenCapture();  // ending no capture does nothing
    const uint32_t* next = screen.CaptureScreen(dc, around.left, around.top, around.right, around.bottom);
    seen = "gave none";
    const bool shows = next && CaptureAgrees(screen, dc, next, around, kSecond, seen);
    report.Check(shows, what + "after EndScreenCapture, the next capture shows the second colour: " + seen);
  }
  screen.EndScreenCapture();
  desk.ClearPaint();
  const int released = screen.ReleaseDC(0, dc), again = screen.ReleaseDC(0, dc);
  report.Check(released == 1 && again == 0, what + "ReleaseDC gives 1, and 0 for the DC already released: " +
                                                std::to_string(released) + ", " + std::to_string(again));
}

}  // namespace tamblo::contract
