// The statement lines that the screen spy copies for script authors, made
// in this one place. Every line made here is built, then read back with the
// runner's own extraction rules, so a line that the runner would read
// differently or could never act on (a title with a character code page 936
// lacks, one longer than the runner compares, one holding "^" and "■" or a
// bracket that moves where the runner cuts the argument, a rectangle outside
// the runner's random range, a line longer than the runner reads) is refused
// with a reason instead of being copied.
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

// A window title or process name as the system holds it (UTF-8, from its
// wide form) in code page 936, as a line holds it. Refused when a character
// has no code page 936 form: the runner's lookups go through that code page,
// where such a character becomes "?", and find no window or process.
StatementLine ScriptName(std::string_view utf8);

// The lines below take titles and process names in code page 936.

// 标题窗口[(未命名) - 记事本]显示: the title as the system gives it.
StatementLine WindowLine(std::string_view title);

// 当<符合条件>存在窗口标题(title)停止脚本运行: the runner compares only a
// title's first kTitleBufferBytes - 1 bytes, so a longer title has no line.
StatementLine WindowExistsLine(std::string_view title);

// 当<符合条件>存在进程(notepad.exe)停止脚本运行 and 结束进程[notepad.exe]:
// the executable's file name.
StatementLine ProcessExistsLine(std::string_view exeName);
StatementLine KillProcessLine(std::string_view exeName);

// 定位窗口[title] then 鼠标偏移[XdxYdy] on the next line (CR LF between):
// the cursor to a point given relative to the window's top-left corner.
StatementLine WindowPointLines(std::string_view title, int32_t dx, int32_t dy);

// 范围(H100I200J300K400) from two corners in either order: a random point
// of the rectangle. The runner draws from 0..1999 on each axis, so a
// rectangle with no point there has no line.
StatementLine RangeLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

// 当<符合条件>范围(H100I200J300K400){2A5F7B}移至颜色出现的点: the cursor to
// where the colour (a COLORREF) first shows in the rectangle, corners in
// either order.
StatementLine RangeColourLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour);

// Until a window of the title exists, waits 100 ms and looks again (CR LF between):
//   延时[100]毫秒^label■
//   当<不符合条件>存在窗口标题(title)跳到标签[label]
StatementLine WaitForWindowLines(std::string_view title, std::string_view label);

// 输入文字[text]: the text typed through the clipboard.
StatementLine TypeTextLine(std::string_view text);

}  // namespace tamblo
