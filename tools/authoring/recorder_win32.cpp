// The recorder's hooks. Low-level hooks are called on the installing
// thread while it waits for messages, so one loop here serves the hooks and
// the caller's windows alike.
#include <windows.h>

#include <string>

#include "recorder.h"
#include "statement_lines.h"
#include "tools/os/tool_error.h"

namespace tamblo {

namespace {

RecordingSession* session = nullptr;
DWORD recordingThread = 0;
int buttonsHeld = 0;  // left and right, as the hook has seen them

// The top-level window at `p`: its title in code page 936 when a line can
// find it by that title (else ""), and its top-left corner.
void NoteWindow(POINT p, InputEvent& e) {
  HWND under = WindowFromPoint(p);
  HWND top = under ? GetAncestor(under, GA_ROOT) : nullptr;
  if (!top) return;
  const int length = GetWindowTextLengthW(top);
  if (length <= 0) return;
  std::wstring wide(static_cast<size_t>(length) + 1, L'\0');
  wide.resize(static_cast<size_t>(GetWindowTextW(top, wide.data(), length + 1)));
  std::string utf8(wide.size() * 3, '\0');
  utf8.resize(static_cast<size_t>(WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                                      utf8.data(), static_cast<int>(utf8.size()), nullptr, nullptr)));
  const StatementLine title = ScriptName(utf8);
  RECT r;
  if (!title.ok || !GetWindowRect(top, &r)) return;
  e.windowTitle = title.text;
  e.windowLeft = r.left;
  e.windowTop = r.top;
}

void Record(const InputEvent& event) {
  if (!session->Add(event)) PostThreadMessageA(recordingThread, WM_NULL, 0, 0);  // wake the loop
}

LRESULT CALLBACK KeyboardHook(int code, WPARAM message, LPARAM data) {
  if (code == HC_ACTION && session && !session->Stopped()) {
    const auto* k = reinterpret_cast<const KBDLLHOOKSTRUCT*>(data);
    InputEvent e;
    e.kind = message == WM_KEYDOWN || message == WM_SYSKEYDOWN ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp;
    e.vk = k->vkCode;
    e.timeMs = k->time;
    Record(e);
    // The stop hotkey's key goes no further: the focused program never sees it.
    if (session->Stopped()) return 1;
  }
  return CallNextHookEx(nullptr, code, message, data);
}

LRESULT CALLBACK MouseHook(int code, WPARAM message, LPARAM data) {
  if (code == HC_ACTION && session && !session->Stopped()) {
    const auto* m = reinterpret_cast<const MSLLHOOKSTRUCT*>(data);
    InputEvent e;
    e.timeMs = m->time;
    bool take = true;
    switch (message) {
      case WM_LBUTTONDOWN: e.kind = InputEvent::Kind::ButtonDown, e.button = InputEvent::kLeft; break;
      case WM_LBUTTONUP: e.kind = InputEvent::Kind::ButtonUp, e.button = InputEvent::kLeft; break;
      case WM_RBUTTONDOWN: e.kind = InputEvent::Kind::ButtonDown, e.button = InputEvent::kRight; break;
      case WM_RBUTTONUP: e.kind = InputEvent::Kind::ButtonUp, e.button = InputEvent::kRight; break;
      case WM_MBUTTONDOWN: e.kind = InputEvent::Kind::ButtonDown, e.button = InputEvent::kMiddle; break;
      case WM_MBUTTONUP: e.kind = InputEvent::Kind::ButtonUp, e.button = InputEvent::kMiddle; break;
      case WM_XBUTTONDOWN: e.kind = InputEvent::Kind::ButtonDown, e.button = InputEvent::kSide; break;
      case WM_XBUTTONUP: e.kind = InputEvent::Kind::ButtonUp, e.button = InputEvent::kSide; break;
      case WM_MOUSEWHEEL:
      case 0x020E:  // WM_MOUSEHWHEEL
        e.kind = InputEvent::Kind::Wheel;
        break;
      case WM_MOUSEMOVE:
        // Only the path of a drag matters: moves with no button held are not recorded.
        e.kind = InputEvent::Kind::Move;
        take = buttonsHeld != 0;
        break;
      default: take = false;
    }
    if (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN) ++buttonsHeld;
    if ((message == WM_LBUTTONUP || message == WM_RBUTTONUP) && buttonsHeld > 0) --buttonsHeld;
    if (take) {
      // The hook's own point is in physical pixels whatever this process's
      // DPI awareness; GetCursorPos gives the point in the coordinates this
      // process (and so the runner, declared alike) sees and moves to. A
      // button does not move the cursor, so it is the button's point.
      // A move is seen before the cursor has moved: its own point is the one
      // it goes to (the same coordinates once the process is DPI aware).
      POINT p = m->pt;
      if (e.kind != InputEvent::Kind::Move) GetCursorPos(&p);
      e.x = p.x;
      e.y = p.y;
      if (e.kind == InputEvent::Kind::ButtonDown) NoteWindow(p, e);
      Record(e);
    }
  }
  return CallNextHookEx(nullptr, code, message, data);
}

}  // namespace

std::vector<InputEvent> RecordDesktop(Hotkey stop, const std::function<void()>& ready) {
  if (session) throw ToolError(U8(u8"已经有一个录制在进行"));
  RecordingSession s(stop);
  session = &s;
  buttonsHeld = 0;
  recordingThread = GetCurrentThreadId();
  const HINSTANCE module = GetModuleHandleA(nullptr);
  // A hidden window that shows a recording is on (the tests wait for it).
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = module;
  wc.lpszClassName = "TambloRecorder";
  RegisterClassA(&wc);
  HWND marker =
      CreateWindowExA(0, "TambloRecorder", "Tamblo recording", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, module, nullptr);
  HHOOK keyboard = SetWindowsHookExA(WH_KEYBOARD_LL, KeyboardHook, module, 0);
  HHOOK mouse = SetWindowsHookExA(WH_MOUSE_LL, MouseHook, module, 0);
  auto finish = [&] {
    if (keyboard) UnhookWindowsHookEx(keyboard);
    if (mouse) UnhookWindowsHookEx(mouse);
    if (marker) DestroyWindow(marker);
    session = nullptr;
  };
  if (!keyboard || !mouse) {
    finish();
    throw ToolError(U8(u8"系统拒绝了键盘或鼠标钩子（错误 ") + std::to_string(GetLastError()) + U8(u8"）"));
  }
  try {
    ready();
  } catch (...) {
    finish();
    throw;
  }
  MSG msg;
  while (!s.Stopped()) {
    const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    if (got <= 0) {
      if (got == 0) PostQuitMessage(static_cast<int>(msg.wParam));  // leave WM_QUIT for the caller's loop
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  finish();
  return s.Events();
}

}  // namespace tamblo
