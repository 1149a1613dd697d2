// Synthesized keys and buttons: what a statement leaves pressed stays down
// on the desktop, and the emergency stop's release lets go of it.
#include "actions/input_statements.h"
#include "contract.h"

namespace tamblo::contract {

namespace {

struct InputCase {
  const char* name;
  const char* lines[3];  // 键盘 statements and 按下/弹起鼠标左键, in order; nullptr ends
  bool release;          // then ReleaseHeldInput, as Alt+P does
  bool shiftDown, leftDown;
};

constexpr InputCase kCases[] = {
    {"键盘[SHIFT]按下 leaves SHIFT down", {"键盘[SHIFT]按下"}, false, true, false},
    {"键盘[SHIFT]弹起 lets it go", {"键盘[SHIFT]按下", "键盘[SHIFT]弹起"}, false, false, false},
    {"按下鼠标左键 leaves the left button down", {"按下鼠标左键"}, false, false, true},
    {"弹起鼠标左键 lets it go", {"按下鼠标左键", "弹起鼠标左键"}, false, false, false},
    {"the emergency stop lets go of what is held", {"键盘[SHIFT]按下", "按下鼠标左键"}, true, false, false},
    {"and of nothing that was released", {"键盘[SHIFT]按下", "键盘[SHIFT]弹起", "按下鼠标左键"}, true, false, false},
};

void Step(RunContext& ctx, Text line) {
  if (line == "按下鼠标左键") {
    MouseButtonStatement(ctx, MouseAction::LeftDown);
  } else if (line == "弹起鼠标左键") {
    MouseButtonStatement(ctx, MouseAction::LeftUp);
  } else {
    KeyboardStatement(ctx, line);
  }
}

}  // namespace

void RunInputContract(Desk& desk, Report& report) {
  const Desktop& p = desk.Desktop();
  // The clicks land in a window of this program, not on another one.
  const WindowHandle target = desk.MakeWindow("Tamblo Contract 输入");
  ScreenRect rect;
  if (target == 0 || !p.windows.GetWindowRect(target, rect)) {
    report.Check(false, "input: the target window could not be made");
    return;
  }
  p.input.SetCursorPos((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
  // Let the new window's activation settle first: under Wine, a window that
  // gains the focus resets the key state to the keys physically held, and
  // with it a SHIFT pressed a moment before.
  for (int i = 0; i < 40; ++i) {
    p.host.ProcessMessages();
    p.system.Sleep(10);
  }
  ScriptPackage package;
  HostFields fields;
  for (const InputCase& c : kCases) {
    const std::string what = std::string("input: ") + c.name;
    RunContext ctx(p, package, fields);
    for (const char* line : c.lines) {
      if (line) Step(ctx, line);
    }
    if (c.release) ReleaseHeldInput(ctx);
    const bool shift = desk.KeyIsDown(0x10, c.shiftDown), left = desk.KeyIsDown(0x01, c.leftDown);
    report.Check(shift == c.shiftDown, what + ": SHIFT is " + (shift ? "down" : "up"));
    report.Check(left == c.leftDown, what + ": the left button is " + (left ? "down" : "up"));
    // Whatever the case left, the next one starts with both up.
    p.input.keybd_event(0x10, static_cast<uint8_t>(p.input.MapVirtualKeyA(0x10, win::kMapVkToVsc)), win::kKeyEventKeyUp,
                        0);
    p.input.mouse_event(win::kMouseLeftUp, 0, 0, 0, 0);
  }
  desk.DestroyWindow(target);
}

}  // namespace tamblo::contract
