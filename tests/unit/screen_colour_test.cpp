/*
 * Checks how colours become hex text and how a screen rectangle is searched for one, all on a
 * simulated desktop. Most searches go through a fixture helper that runs the captured search
 * beside a point-by-point scan and compares result and position. Cases too large for that scan, or
 * aimed at the captured search alone, call it directly. Screen DCs and captures must be given back
 * after a search.
 */
#include "actions/screen_colour.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/sim/sim_desktop.h"

namespace tamblo {
namespace {

TEST(ScreenColour, ColourText) {
  struct Case {
    uint32_t value;
    const char* text;
  } cases[] = {{0x0000FF, "0000FF"}, {0xFF0000, "FF0000"}, {0xFFFFFF, "FFFFFF"},     {0x00FF00, "00FF00"},
               {0, "000000"},        {0x0A0B0C, "0A0B0C"}, {0xFFFFFFFF, "FFFFFFFF"}, {0x1000000, "1000000"}};
  // Text is padded to six digits but not cut to six: 0x1000000 keeps its seven.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ColourText(c.value), c.text);
  }
}

TEST(ScreenColour, PixelHexOnAndOffTheScreen) {
  SimDesktop desk;
  desk.SetScreenSize(40, 30);
  desk.PaintPixel(3, 4, 0x00FF00);
  EXPECT_EQ(ScreenPixelHex(desk, 3, 4), "00FF00");
  EXPECT_EQ(ScreenPixelHex(desk, 0, 0), "000000");
  EXPECT_EQ(ScreenPixelHex(desk, -1, 0), "FFFFFFFF");
  // Columns run from 0 to 39, so 40 is the first one outside.
  EXPECT_EQ(ScreenPixelHex(desk, 40, 5), "FFFFFFFF");
  EXPECT_EQ(desk.OpenDCs(), 0u);
}

class FindColourTest : public ::testing::Test {
 protected:
  SimDesktop desk;
  void SetUp() override { desk.SetScreenSize(64, 48); }
  // Runs the captured search and the per-point reference; both must agree.
  bool Find(int32_t l, int32_t t, int32_t r, int32_t b, const char* colour, int32_t step, FoundColour& found) {
    // The reference starts from the caller's point, so a miss that changes only one of the two
    // shows up below.
    FoundColour reference = found;
    const bool expected = FindColourOnScreenPerPoint(desk, l, t, r, b, colour, step, reference);
    const bool got = FindColourOnScreen(desk, l, t, r, b, colour, step, found);
    EXPECT_EQ(got, expected) << l << "," << t << "," << r << "," << b << " " << colour << " step " << step;
    EXPECT_EQ(found.FoundColourX, reference.FoundColourX);
    EXPECT_EQ(found.FoundColourY, reference.FoundColourY);
    EXPECT_EQ(desk.OpenDCs(), 0u);
    EXPECT_FALSE(desk.ScreenCaptureHeld());
    return got;
  }
};

TEST_F(FindColourTest, ColumnByColumnFirstMatchAndExclusiveBounds) {
  desk.PaintPixel(10, 40, 0x0000FF);
  desk.PaintPixel(11, 5, 0x0000FF);
  FoundColour found;
  // Column 10 is scanned down to row 40 before column 11 starts, so (10, 40) wins over the higher
  // (11, 5).
  EXPECT_TRUE(Find(0, 0, 64, 48, "0000FF", 1, found));
  EXPECT_EQ(found.FoundColourX, 10);
  EXPECT_EQ(found.FoundColourY, 40);
  // A match in column `right` or row `bottom` is not examined.
  found = {};
  EXPECT_FALSE(Find(0, 0, 10, 48, "0000FF", 1, found));
  EXPECT_FALSE(Find(11, 0, 64, 5, "0000FF", 1, found));
  EXPECT_TRUE(Find(11, 0, 64, 6, "0000FF", 1, found));
  EXPECT_EQ(found.FoundColourX, 11);
  // An empty rectangle examines nothing and leaves the found point as it was.
  found = {7, 7};
  EXPECT_FALSE(Find(20, 20, 20, 30, "000000", 1, found));
  // Bottom 29 lies above top 30; an inverted rectangle counts as empty too.
  EXPECT_FALSE(Find(20, 30, 25, 29, "000000", 1, found));
  EXPECT_EQ(found.FoundColourX, 7);
  EXPECT_EQ(found.FoundColourY, 7);
}

TEST_F(FindColourTest, ColourTextRules) {
  desk.PaintPixel(5, 5, 0xABCDEF);
  FoundColour found;
  EXPECT_TRUE(Find(0, 0, 64, 48, "ABCDEF", 1, found));
  // The text must match exactly: other case, a prefix, extra zeros or a trailing blank all find
  // nothing.
  for (const char* text : {"abcdef", "#ABCDEF", "0xABCDEF", "ABCDE", "0ABCDEF", "00ABCDEF", "ABCDEF ", ""}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(Find(0, 0, 64, 48, text, 1, found));
  }
  // FFFFFFFF matches only unreadable points, that is points outside the screen.
  EXPECT_FALSE(Find(0, 0, 64, 48, "FFFFFFFF", 1, found));
  // Column 60 is on the screen for rows 40 to 47, so its first unreadable point is row 48, reached
  // before column 64.
  EXPECT_TRUE(Find(60, 40, 70, 50, "FFFFFFFF", 1, found));
  EXPECT_EQ(found.FoundColourX, 60);
  EXPECT_EQ(found.FoundColourY, 48);
  EXPECT_TRUE(Find(-3, 10, 5, 20, "FFFFFFFF", 2, found));
  EXPECT_EQ(found.FoundColourX, -3);
}

TEST_F(FindColourTest, AgreesWithThePerPointScanOnRandomRectangles) {
  std::mt19937 rng(7);
  for (int i = 0; i < 60; ++i)
    desk.PaintPixel(static_cast<int32_t>(rng() % 64), static_cast<int32_t>(rng() % 48), 0x112233);
  const char* colours[] = {"112233", "000000", "FFFFFFFF", "445566"};
  for (int i = 0; i < 400; ++i) {
    // Left runs from -20 to 79 and top from -16 to 63, with sizes from 0 up, so empty, partly
    // visible and wholly outside rectangles all occur.
    const int32_t l = static_cast<int32_t>(rng() % 100) - 20, t = static_cast<int32_t>(rng() % 80) - 16;
    const int32_t r = l + static_cast<int32_t>(rng() % 50), b = t + static_cast<int32_t>(rng() % 40);
    const int32_t step = 1 + static_cast<int32_t>(rng() % 4);
    FoundColour found{-1, -1};
    // The result is not needed here, since Find itself compares both searches.
    Find(l, t, r, b, colours[i % 4], step, found);
  }
}

// The screen keeps 0x00RRGGBB with a top byte of its own: the search swaps
// the target, not the pixels, and a value wider than 24 bits matches nothing.
TEST_F(FindColourTest, ScreenByteOrderAndWideValues) {
  desk.PaintPixel(9, 2, 0x0000FF);  // red as COLORREF
  desk.PaintPixel(30, 7, 0xFF0000);
  FoundColour found;
  EXPECT_TRUE(Find(0, 0, 64, 48, "0000FF", 1, found));
  EXPECT_EQ(found.FoundColourX, 9);
  EXPECT_TRUE(Find(0, 0, 64, 48, "FF0000", 1, found));
  EXPECT_EQ(found.FoundColourX, 30);
  // Cut to 24 bits this would be 000000 and match the black background; likewise 10000FF below
  // would match the red pixel.
  EXPECT_FALSE(Find(0, 0, 64, 48, "1000000", 1, found));
  EXPECT_FALSE(FindColourOnScreen(desk, 0, 0, 64, 48, "10000FF", 1, found));
  EXPECT_FALSE(desk.ScreenCaptureHeld());
}

TEST_F(FindColourTest, HugeRectanglesScanOnlyWhatCanMatch) {
  desk.PaintPixel(63, 47, 0x123456);
  FoundColour found;
  // The width of 4000000000 does not fit in int32_t, and a point-by-point reference could not
  // finish, so Find is not used.
  EXPECT_TRUE(FindColourOnScreen(desk, -2000000000, -2000000000, 2000000000, 2000000000, "123456", 1, found));
  EXPECT_EQ(found.FoundColourX, 63);
  EXPECT_EQ(found.FoundColourY, 47);
  EXPECT_FALSE(FindColourOnScreen(desk, -2000000000, -2000000000, 2000000000, 2000000000, "654321", 1, found));
  // With step 1000 only row 0 is examined in each column; column 0 is on the screen, so column
  // 1000 is the first outside.
  EXPECT_TRUE(FindColourOnScreen(desk, 0, 0, 2147483647, 48, "FFFFFFFF", 1000, found));
  EXPECT_EQ(found.FoundColourX, 1000);
  EXPECT_EQ(found.FoundColourY, 0);
  EXPECT_EQ(desk.GetPixelCalls(), 0u);  // captured, never read point by point
}

}  // namespace
}  // namespace tamblo
