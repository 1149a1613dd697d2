/*
 * Measures the text, centres a window around it and runs that window modally with the given
 * interval.
 */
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

void ShowSplash(const Desktop& desktop, Text text, int32_t durationMs) {
  const SplashGeometry g = SplashPlacement(desktop.dialogs.MeasureSplashText(text), desktop.screen.PrimaryScreenSize());
  // Clamped before the cast: -5 gives 0, where a plain conversion would give 4294967291.
  const uint32_t interval = durationMs > 0 ? static_cast<uint32_t>(durationMs) : 0;
  desktop.dialogs.RunSplashWindow(text, g.left, g.top, g.width, g.height, interval);
}

}  // namespace tamblo
