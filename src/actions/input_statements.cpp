#include "actions/input_statements.h"

#include <algorithm>

#include "script/key_names.h"
#include "script/script_errors.h"

namespace tamblo {

namespace {

uint8_t ScanCode(Platform& platform, uint8_t vk) {
  return static_cast<uint8_t>(platform.MapVirtualKeyA(vk, win::kMapVkToVsc) & 0xFF);
}

void SendMouse(Platform& platform, uint32_t flag) { platform.mouse_event(flag, 0, 0, 0, 0); }

}  // namespace

void KeyDown(Platform& platform, uint8_t vk) { platform.keybd_event(vk, ScanCode(platform, vk), 0, 0); }

void KeyUp(Platform& platform, uint8_t vk) { platform.keybd_event(vk, ScanCode(platform, vk), win::kKeyEventKeyUp, 0); }

void ReleaseHeldInput(RunContext& ctx) {
  for (int vk = 0; vk < 256; ++vk) {
    if (ctx.held.keys[static_cast<size_t>(vk)]) KeyUp(ctx.platform, static_cast<uint8_t>(vk));
  }
  if (ctx.held.left) SendMouse(ctx.platform, win::kMouseLeftUp);
  if (ctx.held.right) SendMouse(ctx.platform, win::kMouseRightUp);
  ctx.held = HeldInput{};
}

void LocateWindow(RunContext& ctx, Text title) {
  WindowHandle h = ctx.platform.FindWindowA(title);
  if (ctx.platform.FindWindowA(title) == 0) {
    ctx.fields.LocatedLeft = 10000;
    ctx.fields.LocatedTop = 10000;
    return;
  }
  // The window can close between the lookups and this call; then it is
  // not found, rather than found at (0, 0).
  ScreenRect rect;
  if (!ctx.platform.GetWindowRect(h, rect)) {
    ctx.fields.LocatedLeft = 10000;
    ctx.fields.LocatedTop = 10000;
    return;
  }
  ctx.fields.LocatedLeft = rect.left;
  ctx.fields.LocatedTop = rect.top;
}

int32_t RandomBetween(RunContext& ctx, int32_t lo, int32_t hi) {
  int64_t counter = 0;
  if (ctx.platform.QueryPerformanceCounter(counter)) {
    ctx.random.seed = static_cast<uint32_t>(counter);
  } else {
    ctx.random.seed = ctx.platform.GetTickCount();
  }
  if (std::max(lo, 0) > std::min(hi, kRangePointLimit)) throw ScriptError("Range has no point in 0..1999");
  for (;;) {
    int32_t r = static_cast<int32_t>(ctx.random.Next(kRangePointLimit + 1));
    if (lo <= r && r <= hi) return r;
  }
}

void LocateWindowStatement(RunContext& ctx, Text line) {
  LocateWindow(ctx, SquareText(line));
  if (ctx.fields.LocatedLeft != 10000) ctx.platform.SetCursorPos(ctx.fields.LocatedLeft, ctx.fields.LocatedTop);
}

void MouseButtonStatement(RunContext& ctx, MouseAction action) {
  Platform& p = ctx.platform;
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
      SendMouse(p, win::kMouseLeftDown);
      SendMouse(p, win::kMouseLeftUp);
      break;
    case MouseAction::LeftDown: SendMouse(p, win::kMouseLeftDown); break;
    case MouseAction::LeftUp: SendMouse(p, win::kMouseLeftUp); break;
    case MouseAction::RightClick:
      SendMouse(p, win::kMouseRightDown);
      SendMouse(p, win::kMouseRightUp);
      break;
    case MouseAction::RightDoubleClick:
      for (int i = 0; i < 2; ++i) {
        SendMouse(p, win::kMouseRightDown);
        SendMouse(p, win::kMouseRightUp);
      }
      break;
    case MouseAction::RightDown: SendMouse(p, win::kMouseRightDown); break;
    case MouseAction::RightUp: SendMouse(p, win::kMouseRightUp); break;
    case MouseAction::LeftDoubleClick:
      for (int i = 0; i < 2; ++i) {
        SendMouse(p, win::kMouseLeftDown);
        SendMouse(p, win::kMouseLeftUp);
      }
      break;
  }
}

void KeyboardStatement(RunContext& ctx, Text line) {
  const int32_t code = KeyNameToVk(SquareText(line));
  const FormWord* action = FindWord(kKeyboardActions, KeyboardActionText(line));
  // An unknown key name or action sends nothing.
  if (code == kNoKeyCode || action == nullptr) return;
  const uint8_t vk = static_cast<uint8_t>(code & 0xFF);
  switch (static_cast<KeyAction>(action->value)) {
    case KeyAction::Click:
      KeyDown(ctx.platform, vk);
      KeyUp(ctx.platform, vk);
      ctx.held.keys.reset(vk);
      break;
    case KeyAction::Press:
      KeyDown(ctx.platform, vk);
      ctx.held.keys.set(vk);
      break;
    case KeyAction::Release:
      KeyUp(ctx.platform, vk);
      ctx.held.keys.reset(vk);
      break;
  }
}

void MoveCursorStatement(RunContext& ctx, Text line) {
  PointValue point = SplitPointText(SquareText(line));
  ctx.platform.SetCursorPos(point.x, point.y);
}

void OffsetCursorStatement(RunContext& ctx, Text line) {
  ScreenPoint cursor;
  ctx.platform.GetCursorPos(cursor);
  PointValue offset = SplitPointText(SquareText(line));
  ctx.platform.SetCursorPos(static_cast<int32_t>(static_cast<uint32_t>(cursor.x) + static_cast<uint32_t>(offset.x)),
                            static_cast<int32_t>(static_cast<uint32_t>(cursor.y) + static_cast<uint32_t>(offset.y)));
}

void TypeTextStatement(RunContext& ctx, Text line) {
  Platform& p = ctx.platform;
  const WindowHandle owner = p.HostWindow();
  if (!p.OpenClipboard(owner)) throw ScriptError("Cannot open clipboard");
  p.EmptyClipboard();
  p.CloseClipboard();
  if (!p.OpenClipboard(owner)) throw ScriptError("Cannot open clipboard");
  p.EmptyClipboard();
  p.SetClipboardText(SquareText(line));
  p.CloseClipboard();
  KeyDown(p, win::kVkControl);
  p.Sleep(100);
  KeyDown(p, 'V');
  KeyUp(p, 'V');
  p.Sleep(100);
  KeyUp(p, win::kVkControl);
  // The paste lets go of Ctrl, and of V, even when a statement held them.
  ctx.held.keys.reset(win::kVkControl);
  ctx.held.keys.reset('V');
}

void RangeStatement(RunContext& ctx, Text line) {
  const Text t = ParenText(line);
  const int32_t xhi = RangeBound(t, 2);
  const int32_t xlo = RangeBound(t, 0);
  ctx.fields.RangePointX = RandomBetween(ctx, xlo, xhi);
  const int32_t yhi = RangeBound(t, 3);
  const int32_t ylo = RangeBound(t, 1);
  ctx.fields.RangePointY = RandomBetween(ctx, ylo, yhi);
  ctx.platform.SetCursorPos(ctx.fields.RangePointX, ctx.fields.RangePointY);
}

}  // namespace tamblo
