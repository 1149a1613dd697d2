// The splash window TF_js: a short text in a borderless window at the
// centre of the screen, shown modally for a given time.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "script/statement_text.h"

namespace tamblo {

struct SplashGeometry {
  int32_t left, top, width, height;
};

// Width = label width + 10, height 41, centred with integer division (a
// negative left edge when the text is wider than the screen).
SplashGeometry SplashPlacement(int32_t labelWidth, ScreenPoint screen);

// Shows the window until its timer ticks. A duration of 0 or less closes it
// as soon as its modal loop runs, instead of never. The text must outlive
// the call (the statement passes the host field SplashText).
void ShowSplash(const Desktop& desktop, Text text, int32_t durationMs);

}  // namespace tamblo
