/*
 * Turns keyboard, mouse, window-locating and paste statements into calls on ctx.desktop. A
 * statement function takes its argument from the line, works out what to send and sends it,
 * leaving computed points in ctx.fields and pressed keys and buttons in ctx.held. That record is
 * shared: presses add to it, clicks, releases and pasting take away from it, and ReleaseHeldInput
 * drains it, so a new path that sends a press or a release must update it too.
 */
#include "actions/input_statements.h"

#include <algorithm>

#include "script/key_names.h"
#include "script/script_errors.h"

namespace tamblo {

namespace {

// keybd_event takes the scan code as a byte, hence the mask.
uint8_t ScanCode(const Desktop& desktop, uint8_t vk) {
  return static_cast<uint8_t>(desktop.input.MapVirtualKeyA(vk, win::kMapVkToVsc) & 0xFF);
}

// Zero offsets and no move flag: the button acts wherever the cursor already is.
void SendMouse(const Desktop& desktop, uint32_t flag) { desktop.input.mouse_event(flag, 0, 0, 0, 0); }

}  // namespace

// Leaves ctx.held alone: a caller that keeps the key down must record it there.
void KeyDown(const Desktop& desktop, uint8_t vk) { desktop.input.keybd_event(vk, ScanCode(desktop, vk), 0, 0); }

void KeyUp(const Desktop& desktop, uint8_t vk) {
  desktop.input.keybd_event(vk, ScanCode(desktop, vk), win::kKeyEventKeyUp, 0);
}

void ReleaseHeldInput(RunContext& ctx) {
  // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
  for (int vk = 0; vk < 256; ++vk) {
    if (ctx.held.keys[static_cast<size_t>(vk)]) KeyUp(ctx.desktop, static_cast<uint8_t>(vk));
  }
  if (ctx.held.left) SendMouse(ctx.desktop, win::kMouseLeftUp);
  if (ctx.held.right) SendMouse(ctx.desktop, win::kMouseRightUp);
  ctx.held = HeldInput{};
}

void LocateWindow(RunContext& ctx, Text title) {
  WindowHandle h = ctx.desktop.windows.FindWindowA(title);
  if (ctx.desktop.windows.FindWindowA(title) == 0) {
    ctx.fields.LocatedLeft = 10000;
    ctx.fields.LocatedTop = 10000;
    return;
  }
  // The window can close between the lookups and this call; then it is
  // not found, rather than found at (0, 0).
  ScreenRect rect;
  if (!ctx.desktop.windows.GetWindowRect(h, rect)) {
    ctx.fields.LocatedLeft = 10000;
    ctx.fields.LocatedTop = 10000;
    return;
  }
  ctx.fields.LocatedLeft = rect.left;
  ctx.fields.LocatedTop = rect.top;
}

int32_t RandomBetween(RunContext& ctx, int32_t lo, int32_t hi) {
  int64_t counter = 0;
  if (ctx.desktop.system.QueryPerformanceCounter(counter)) {
    // Keeps the low 32 bits, the part of the counter that changes fastest.
    ctx.random.seed = static_cast<uint32_t>(counter);
  } else {
    ctx.random.seed = ctx.desktop.system.GetTickCount();
  }
  // Without this test a range with no point would loop below for ever: 5 to 3 gives 5 > 3, and
  // 2000 to 2500 gives 2000 > 1999, so both throw.
  if (std::max(lo, 0) > std::min(hi, kRangePointLimit)) throw ScriptError("Range has no point in 0..1999");
  // Draws from 0..1999 until a value fits, rather than scaling one draw: for -10 to 5 a draw of 7
  // is rejected and a draw of 4 returned. A range of one value takes about 2000 draws on average.
  for (;;) {
    int32_t r = static_cast<int32_t>(ctx.random.Next(kRangePointLimit + 1));
    if (lo <= r && r <= hi) return r;
  }
}

void LocateWindowStatement(RunContext& ctx, Text line) {
  LocateWindow(ctx, SquareText(line));
  // A window that was not found leaves the cursor where it was. One coordinate is enough to test,
  // because LocateWindow then writes 10000 to both.
  if (ctx.fields.LocatedLeft != 10000) ctx.desktop.input.SetCursorPos(ctx.fields.LocatedLeft, ctx.fields.LocatedTop);
}

void MouseButtonStatement(RunContext& ctx, MouseAction action) {
  const Desktop& desktop = ctx.desktop;
  // Every action but a press ends with the button up.
  if (action == MouseAction::LeftDown) {
    ctx.held.left = true;
  } else if (action == MouseAction::RightDown) {
    ctx.held.right = true;
  } else if (action == MouseAction::LeftUp || action == MouseAction::LeftClick ||
             action == MouseAction::LeftDoubleClick) {
    ctx.held.left = false;
  } else {
    ctx.held.right = false;
  }
  switch (action) {
    case MouseAction::LeftClick:
      SendMouse(desktop, win::kMouseLeftDown);
      SendMouse(desktop, win::kMouseLeftUp);
      break;
    case MouseAction::LeftDown: SendMouse(desktop, win::kMouseLeftDown); break;
    case MouseAction::LeftUp: SendMouse(desktop, win::kMouseLeftUp); break;
    case MouseAction::RightClick:
      SendMouse(desktop, win::kMouseRightDown);
      SendMouse(desktop, win::kMouseRightUp);
      break;
    case MouseAction::RightDoubleClick:
      // Two down/up pairs back to back: Windows makes a double click of them when they fall within
      // its double-click time.
      for (int i = 0; i < 2; ++i) {
        SendMouse(desktop, win::kMouseRightDown);
        SendMouse(desktop, win::kMouseRightUp);
      }
      break;
    case MouseAction::RightDown: SendMouse(desktop, win::kMouseRightDown); break;
    case MouseAction::RightUp: SendMouse(desktop, win::kMouseRightUp); break;
    case MouseAction::LeftDoubleClick:
      for (int i = 0; i < 2; ++i) {
        SendMouse(desktop, win::kMouseLeftDown);
        SendMouse(desktop, win::kMouseLeftUp);
      }
      break;
  }
}

void KeyboardStatement(RunContext& ctx, Text line) {
  const int32_t code = KeyNameToVk(SquareText(line));
  const FormWord* action = FindWord(kKeyboardActions, KeyboardActionText(line));
  // An unknown key name or action sends nothing.
  if (code == kNoKeyCode || action == nullptr) return;
  // The kNoKeyCode test needs the whole code, so it comes before this mask, which leaves a value
  // that fits both keybd_event and the 256 bits of held.keys.
  const uint8_t vk = static_cast<uint8_t>(code & 0xFF);
  switch (static_cast<KeyAction>(action->value)) {
    case KeyAction::Click:
      KeyDown(ctx.desktop, vk);
      KeyUp(ctx.desktop, vk);
      // A click ends with the key up, so it also ends a hold begun by an earlier press.
      ctx.held.keys.reset(vk);
      break;
    case KeyAction::Press:
      KeyDown(ctx.desktop, vk);
      ctx.held.keys.set(vk);
      break;
    case KeyAction::Release:
      KeyUp(ctx.desktop, vk);
      ctx.held.keys.reset(vk);
      break;
  }
}

void MoveCursorStatement(RunContext& ctx, Text line) {
  PointValue point = SplitPointText(SquareText(line));
  ctx.desktop.input.SetCursorPos(point.x, point.y);
}

void OffsetCursorStatement(RunContext& ctx, Text line) {
  ScreenPoint cursor;
  ctx.desktop.input.GetCursorPos(cursor);
  PointValue offset = SplitPointText(SquareText(line));
  // Adds as unsigned, because signed overflow is undefined while this wraps; negative offsets
  // still work, so 500 with -20 gives 480.
  ctx.desktop.input.SetCursorPos(
      static_cast<int32_t>(static_cast<uint32_t>(cursor.x) + static_cast<uint32_t>(offset.x)),
      static_cast<int32_t>(static_cast<uint32_t>(cursor.y) + static_cast<uint32_t>(offset.y)));
}

void TypeTextStatement(RunContext& ctx, Text line) {
  const Desktop& desktop = ctx.desktop;
  const WindowHandle owner = desktop.host.HostWindow();
  if (!desktop.clipboard.OpenClipboard(owner)) throw ScriptError("Cannot open clipboard");
  desktop.clipboard.EmptyClipboard();
  desktop.clipboard.CloseClipboard();
  if (!desktop.clipboard.OpenClipboard(owner)) throw ScriptError("Cannot open clipboard");
  desktop.clipboard.EmptyClipboard();
  desktop.clipboard.SetClipboardText(SquareText(line));
  // Closed before any key is sent, since the target has to open the clipboard itself to paste. The
  // text stays there afterwards and the earlier contents are gone.
  desktop.clipboard.CloseClipboard();
  // Ctrl goes down first and up last, with 100 ms on either side of V, to give the target time to
  // see Ctrl+V and not a bare V.
  KeyDown(desktop, win::kVkControl);
  desktop.system.Sleep(100);
  KeyDown(desktop, 'V');
  KeyUp(desktop, 'V');
  desktop.system.Sleep(100);
  KeyUp(desktop, win::kVkControl);
  // The paste lets go of Ctrl, and of V, even when a statement held them.
  ctx.held.keys.reset(win::kVkControl);
  ctx.held.keys.reset('V');
}

// Bounds 0 and 2 limit x, 1 and 3 limit y: 100, 200, 300, 400 picks x in 100..300 and y in
// 200..400. X is stored before y is worked out, so an error in the y range leaves RangePointX
// changed and the cursor unmoved.
void RangeStatement(RunContext& ctx, Text line) {
  const Text t = ParenText(line);
  const int32_t xhi = RangeBound(t, 2);
  const int32_t xlo = RangeBound(t, 0);
  ctx.fields.RangePointX = RandomBetween(ctx, xlo, xhi);
  const int32_t yhi = RangeBound(t, 3);
  const int32_t ylo = RangeBound(t, 1);
  ctx.fields.RangePointY = RandomBetween(ctx, ylo, yhi);
  ctx.desktop.input.SetCursorPos(ctx.fields.RangePointX, ctx.fields.RangePointY);
}

}  // namespace tamblo
