// The recorder's hooks. Low-level hooks are called on the installing
// thread while it waits for messages, so one loop here serves the hooks and
// the caller's windows alike.
#include <windows.h>

#include "recorder.h"
#include "tools/os/tool_error.h"

namespace tamblo {

namespace {

RecordingSession* session = nullptr;
DWORD recordingThread = 0;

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
      default: take = false;  // moves: only the points of the buttons matter
    }
    if (take) {
      // The hook's own point is in physical pixels whatever this process's
      // DPI awareness; GetCursorPos gives the point in the coordinates this
      // process (and so the runner, declared alike) sees and moves to. A
      // button does not move the cursor, so it is the button's point.
      POINT p = m->pt;
      GetCursorPos(&p);
      e.x = p.x;
      e.y = p.y;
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
