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

void ShowSplash(RunContext& ctx, Text text, int32_t durationMs) {
  ctx.fields.SplashText.assign(text.data(), text.size());
  ctx.fields.SplashDuration = durationMs;
  Platform& p = ctx.platform;
  const SplashGeometry g = SplashPlacement(p.MeasureSplashText(ctx.fields.SplashText), p.PrimaryScreenSize());
  const uint32_t interval = durationMs > 0 ? static_cast<uint32_t>(durationMs) : 0;
  p.RunSplashWindow(ctx.fields.SplashText, g.left, g.top, g.width, g.height, interval);
}

}  // namespace tamblo
