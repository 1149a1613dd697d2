#include "platform/win32/win32_input.h"

#include <windows.h>

#include <cstddef>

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

// The input service whose hooks the system hook procedure runs, while its
// system hook is installed. The system gives a low-level hook procedure no
// user data, so this is the one place it can find them: set when the first
// hook is installed and cleared with the last.
Win32Input* g_hookInput = nullptr;

LRESULT CALLBACK SystemKeyboardHook(int code, WPARAM wParam, LPARAM lParam) {
  // No exception may cross the hook.
  try {
    if (g_hookInput) return g_hookInput->RunHooks(code, wParam, lParam);
  } catch (...) {
  }
  return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

// The layer installs one system hook and keeps the hooks installed through
// it in its own chain, newest first as the system orders them: each hook's
// CallNextHookEx calls the next older one, and the oldest passes the event
// on to the system's next hook.
HandleValue Win32Input::SetWindowsHookExA(int idHook, LowLevelHookProc proc, void* context, HandleValue module,
                                          uint32_t threadId) {
  if (idHook != WH_KEYBOARD_LL || !proc) return 0;
  if (hooks_.empty()) {
    systemHook_ = reinterpret_cast<HandleValue>(
        ::SetWindowsHookExA(WH_KEYBOARD_LL, SystemKeyboardHook, reinterpret_cast<HINSTANCE>(module), threadId));
    if (systemHook_ == 0) return 0;
    g_hookInput = this;
  }
  hooks_.push_back({++lastHookId_, proc, context});
  return hooks_.back().id;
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
  return ::CallNextHookEx(reinterpret_cast<HHOOK>(systemHook_), code, wParam, lParam);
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

void Win32Input::RemoveSystemHook() {
  if (systemHook_ != 0) ::UnhookWindowsHookEx(reinterpret_cast<HHOOK>(systemHook_));
  systemHook_ = 0;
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
