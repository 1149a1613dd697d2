#include "platform/win32/win32_input.h"

#include <windows.h>

#include <cstddef>
#include <new>

#include "platform/win32/win32_internal.h"

namespace tamblo {

Win32Input::~Win32Input() {
  hooks_.clear();
  RemoveSystemHook();
}

void Win32Input::keybd_event(uint8_t vk, uint8_t scan, uint32_t flags, uintptr_t extraInfo) {
  ::keybd_event(vk, scan, flags, extraInfo);
}

void Win32Input::mouse_event(uint32_t flags, int32_t dx, int32_t dy, int32_t data, uintptr_t extraInfo) {
  ::mouse_event(flags, static_cast<DWORD>(dx), static_cast<DWORD>(dy), static_cast<DWORD>(data), extraInfo);
}

uint32_t Win32Input::MapVirtualKeyA(uint32_t code, uint32_t mapType) { return ::MapVirtualKeyA(code, mapType); }

bool Win32Input::SetCursorPos(int32_t x, int32_t y) { return ::SetCursorPos(x, y) != 0; }

bool Win32Input::GetCursorPos(ScreenPoint& point) {
  POINT p;
  if (!::GetCursorPos(&p)) return false;
  point.x = p.x;
  point.y = p.y;
  return true;
}

// ---- hooks ----

namespace {

// The system hook runs on a thread of its own, which does nothing but
// answer it: the system waits for a low-level hook before any key reaches
// any program, and removes, without a word, a hook that keeps it waiting.
// Statements block the runner's own thread (a sound, a file opened, a
// paste's pauses); the hook thread copies each key event, posts it to a
// message-only window of the runner's thread and passes the event on at
// once. The runner's hooks then run from that thread's message processing,
// in the order the keys came. They see every key but can swallow none.
constexpr UINT kRelayedKey = WM_APP + 0x21;
constexpr char kRelayClass[] = "TF_exKeys";

// The input service whose hooks the relayed events go to, while its system
// hook is installed, and the window they are posted to. The system gives a
// low-level hook procedure no user data, so these are the one place it can
// find them: set before the hook thread starts and cleared after it ended.
Win32Input* g_hookInput = nullptr;
HWND g_relayWindow = nullptr;

LRESULT CALLBACK SystemKeyboardHook(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HC_ACTION && g_relayWindow) {
    auto* record = new (std::nothrow) KBDLLHOOKSTRUCT(*reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam));
    if (record && !::PostMessageA(g_relayWindow, kRelayedKey, wParam, reinterpret_cast<LPARAM>(record))) delete record;
  }
  // The system ignores the hook handle here, so no thread needs another's.
  return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK RelayWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != kRelayedKey) return DefWindowProcA(hwnd, message, wParam, lParam);
  auto* record = reinterpret_cast<KBDLLHOOKSTRUCT*>(lParam);
  // No exception may cross the window procedure.
  try {
    if (g_hookInput) g_hookInput->RunHooks(HC_ACTION, wParam, lParam);
  } catch (...) {
  }
  delete record;
  return 0;
}

struct HookThreadStart {
  HINSTANCE module;
  HANDLE ready;
  bool hooked;  // set before `ready`
};

DWORD WINAPI HookThread(LPVOID parameter) {
  auto* start = static_cast<HookThreadStart*>(parameter);
  // The handle is this thread's own: a thread that outlived its removal
  // (its end not waited for) must not take down the hook of a newer one.
  const HHOOK hook = ::SetWindowsHookExA(WH_KEYBOARD_LL, SystemKeyboardHook, start->module, 0);
  const bool hooked = hook != nullptr;
  start->hooked = hooked;
  SetEvent(start->ready);  // `start` is gone after this
  if (!hooked) return 1;
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
  ::UnhookWindowsHookEx(hook);
  return 0;
}

}  // namespace

// The layer installs one system hook and keeps the hooks installed through
// it in its own chain, newest first as the system orders them: each hook's
// CallNextHookEx calls the next older one, and the oldest ends the chain
// (the system hook has passed the event on already).
HandleValue Win32Input::SetWindowsHookExA(int idHook, LowLevelHookProc proc, void* context, HandleValue module,
                                          uint32_t) {
  if (idHook != WH_KEYBOARD_LL || !proc) return 0;
  if (hooks_.empty() && !StartHookThread(module)) return 0;
  hooks_.push_back({++lastHookId_, proc, context});
  return hooks_.back().id;
}

bool Win32Input::StartHookThread(HandleValue module) {
  const HINSTANCE instance = reinterpret_cast<HINSTANCE>(module);
  if (!g_relayWindow) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = RelayWindowProc;
    wc.hInstance = instance;
    wc.lpszClassName = kRelayClass;
    RegisterClassA(&wc);  // fails harmlessly when registered already
    g_relayWindow = CreateWindowExA(0, kRelayClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
    if (!g_relayWindow) return false;
  }
  g_hookInput = this;
  HookThreadStart start{instance, CreateEventA(nullptr, TRUE, FALSE, nullptr), false};
  if (!start.ready) return false;
  DWORD threadId = 0;
  HANDLE thread = CreateThread(nullptr, 0, HookThread, &start, 0, &threadId);
  if (thread) WaitForSingleObject(start.ready, INFINITE);
  CloseHandle(start.ready);
  if (!thread) return false;
  if (!start.hooked) {  // the system refused the hook; the thread ends at once
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    return false;
  }
  hookThread_ = reinterpret_cast<HandleValue>(thread);
  hookThreadId_ = threadId;
  return true;
}

intptr_t Win32Input::RunHooks(int code, uintptr_t wParam, intptr_t lParam) {
  const HandleValue outer = runningHook_;
  runningHook_ = 0;
  // Restored on every way out: a procedure's exception is caught by the
  // system hook procedure.
  struct Restore {
    HandleValue& running;
    HandleValue value;
    ~Restore() { running = value; }
  } restore{runningHook_, outer};
  return CallHookBefore(~HandleValue{0}, code, wParam, lParam);
}

intptr_t Win32Input::CallHookBefore(HandleValue id, int code, uintptr_t wParam, intptr_t lParam) {
  for (size_t i = hooks_.size(); i-- > 0;) {
    if (hooks_[i].id >= id) continue;
    const Hook hook = hooks_[i];  // a copy: the procedure may remove itself
    const HandleValue caller = runningHook_;
    runningHook_ = hook.id;
    const intptr_t result = hook.proc(hook.context, code, wParam, lParam);
    runningHook_ = caller;
    return result;
  }
  return 0;
}

// As on Windows, the next hook is the one after the hook now running, even
// when that hook has removed itself; `hook` counts only outside a hook.
intptr_t Win32Input::CallNextHookEx(HandleValue hook, int code, uintptr_t wParam, intptr_t lParam) {
  return CallHookBefore(runningHook_ != 0 ? runningHook_ : hook, code, wParam, lParam);
}

bool Win32Input::UnhookWindowsHookEx(HandleValue hook) {
  for (size_t i = 0; i < hooks_.size(); ++i) {
    if (hooks_[i].id != hook) continue;
    hooks_.erase(hooks_.begin() + static_cast<std::ptrdiff_t>(i));
    if (hooks_.empty()) RemoveSystemHook();
    return true;
  }
  return false;
}

// Events relayed but not yet processed are dropped here, once the hook
// thread has ended: left in the queue, they would reach the hooks of the
// next system hook, installed before the runner processes its messages.
void Win32Input::RemoveSystemHook() {
  if (hookThread_ != 0) {
    const HANDLE thread = reinterpret_cast<HANDLE>(hookThread_);
    PostThreadMessageA(hookThreadId_, WM_QUIT, 0, 0);
    WaitForSingleObject(thread, 2000);
    CloseHandle(thread);
    MSG msg;
    while (g_relayWindow && PeekMessageA(&msg, g_relayWindow, kRelayedKey, kRelayedKey, PM_REMOVE))
      delete reinterpret_cast<KBDLLHOOKSTRUCT*>(msg.lParam);
  }
  hookThread_ = 0;
  hookThreadId_ = 0;
  if (g_hookInput == this) g_hookInput = nullptr;
}

HandleValue Win32Input::ModuleHandle() { return reinterpret_cast<HandleValue>(::GetModuleHandleA(nullptr)); }

HandleValue Win32Input::LoadLibraryA(ByteText name) {
  std::string n(name);
  return reinterpret_cast<HandleValue>(::LoadLibraryA(n.c_str()));
}

HandleValue Win32Input::GetModuleHandleA(ByteText name) {
  std::string n(name);
  return reinterpret_cast<HandleValue>(::GetModuleHandleA(n.c_str()));
}

uintptr_t Win32Input::GetProcAddress(HandleValue module, ByteText name) {
  std::string n(name);
  return reinterpret_cast<uintptr_t>(::GetProcAddress(reinterpret_cast<HMODULE>(module), n.c_str()));
}

bool Win32Input::CallBlockInput(uintptr_t proc, int32_t block) {
  using BlockInputFn = BOOL(WINAPI*)(BOOL);
  return proc != 0 && reinterpret_cast<BlockInputFn>(proc)(block) != 0;
}

}  // namespace tamblo
