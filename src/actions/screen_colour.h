// Screen colours as text: the COLORREF 0x00BBGGRR in upper-case hex, at
// least 6 digits (FFFFFFFF for a point that cannot be read).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace tamblo {

// The point of the last successful search (FoundColorX, FoundColorY in the
// inherited names; FindColorOnScreen is the search below).
struct FoundColour {
  int32_t FoundColourX = 0;
  int32_t FoundColourY = 0;
};

std::string ColourText(uint32_t colour);
std::string ScreenPixelHex(const Desktop& desktop, int32_t x, int32_t y);

// Scans [left, right) x [top, bottom) column by column with `step` for the
// first point whose colour text equals `colour`; on success records it in
// `found`. The rectangle is captured once; points outside the screen read
// as unreadable (text FFFFFFFF), as a point-by-point read would give.
bool FindColourOnScreen(const Desktop& desktop, int32_t left, int32_t top, int32_t right, int32_t bottom,
                        std::string_view colour, int32_t step, FoundColour& found);

// The same scan with one GetPixel per point: the reference for the rules,
// and the baseline of the colour benchmark.
bool FindColourOnScreenPerPoint(const Desktop& desktop, int32_t left, int32_t top, int32_t right, int32_t bottom,
                                std::string_view colour, int32_t step, FoundColour& found);

}  // namespace tamblo
