// The statement lines that the screen spy copies for script authors, made
// in this one place. Every line made here is built, then read back with the
// runner's own extraction rules, so a line that the runner would read
// differently (a window title holding "^" and "■", a rectangle outside the
// runner's random range) is refused with a reason instead of being copied.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tamblo {

struct StatementLine {
  bool ok = false;
  std::string text;  // code page 936: the line when ok, otherwise why there is none
};

// 鼠标移至[X812Y455]
StatementLine MoveToLine(int32_t x, int32_t y);

// 当<符合条件>点坐标(X640Y300){2A5F7B}停止脚本运行: the colour is the
// pixel's COLORREF (0x00BBGGRR); CLR_INVALID (no pixel there) has no line.
StatementLine PointColourLine(int32_t x, int32_t y, uint32_t colour);

// 标题窗口[(未命名) - 记事本]显示: the title as the system gives it (code page 936).
StatementLine WindowLine(std::string_view title);

// 定位窗口[title] then 鼠标偏移[XdxYdy] on the next line (CR LF between):
// the cursor to a point given relative to the window's top-left corner.
StatementLine WindowPointLines(std::string_view title, int32_t dx, int32_t dy);

// 范围(H100I200J300K400) from two corners in either order: a random point
// of the rectangle. The runner draws from 0..1999 on each axis, so a
// rectangle with no point there has no line.
StatementLine RangeLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

}  // namespace tamblo
