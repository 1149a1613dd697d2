#include "ui/splash.h"

namespace tamblo {

SplashGeometry SplashPlacement(int32_t labelWidth, ScreenPoint screen) {
  SplashGeometry g;
  g.width = labelWidth + 10;
  g.height = 41;
  g.left = (screen.x - g.width) / 2;  // C++ division rounds toward zero
  g.top = (screen.y - g.height) / 2;
  return g;
}

void ShowSplash(Platform& p, Text text, int32_t durationMs) {
  const SplashGeometry g = SplashPlacement(p.MeasureSplashText(text), p.PrimaryScreenSize());
  const uint32_t interval = durationMs > 0 ? static_cast<uint32_t>(durationMs) : 0;
  p.RunSplashWindow(text, g.left, g.top, g.width, g.height, interval);
}

}  // namespace tamblo
