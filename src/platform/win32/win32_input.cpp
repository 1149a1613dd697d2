// Input on the real desktop: synthesized keys and mouse, the cursor, the
// low-level keyboard hook, and BlockInput through a bound address.
#include "platform/win32/win32_platform.h"

#include <windows.h>

#include <array>
#include <cstddef>
#include <utility>

#include "platform/win32/win32_internal.h"

namespace tamblo {

void Win32Platform::keybd_event(uint8_t vk, uint8_t scan, uint32_t flags, uintptr_t extraInfo) {
  ::keybd_event(vk, scan, flags, extraInfo);
}

void Win32Platform::mouse_event(uint32_t flags, int32_t dx, int32_t dy, int32_t data, uintptr_t extraInfo) {
  ::mouse_event(flags, static_cast<DWORD>(dx), static_cast<DWORD>(dy), static_cast<DWORD>(data), extraInfo);
}

uint32_t Win32Platform::MapVirtualKeyA(uint32_t code, uint32_t mapType) { return ::MapVirtualKeyA(code, mapType); }

bool Win32Platform::SetCursorPos(int32_t x, int32_t y) { return ::SetCursorPos(x, y) != 0; }

bool Win32Platform::GetCursorPos(ScreenPoint& point) {
  POINT p;
  if (!::GetCursorPos(&p)) return false;
  point.x = p.x;
  point.y = p.y;
  return true;
}

// ---- hooks ----

namespace {

// The real low-level hook procedure is given neither user data nor its own
// hook handle, so it cannot find the procedure and context it stands for.
// Each installed hook therefore takes a slot of its own, installed with a
// procedure of its own that knows its slot; UnhookWindowsHookEx finds the
// slot by its HHOOK and frees it. This table is the one place that state
// lives, and static storage is the only way a system callback without user
// data can reach it. A key trigger's wait holds one hook, and waits nest
// only through the nested runs of a start hotkey (64 deep at most), so 66
// slots are never all taken; a hook beyond them is refused with 0, as
// SetWindowsHookEx refuses one.
struct HookSlot {
  HHOOK hook;
  LowLevelHookProc proc;
  void* context;
};
constexpr size_t kHookSlots = 66;
HookSlot g_hookSlots[kHookSlots];

LRESULT CallSlot(size_t index, int code, WPARAM wParam, LPARAM lParam) {
  const HookSlot& slot = g_hookSlots[index];
  // No exception may cross the hook.
  try {
    if (slot.proc) return slot.proc(slot.context, code, wParam, lParam);
  } catch (...) {
  }
  return ::CallNextHookEx(slot.hook, code, wParam, lParam);
}

template <size_t N>
LRESULT CALLBACK SlotHookProc(int code, WPARAM wParam, LPARAM lParam) {
  return CallSlot(N, code, wParam, lParam);
}

template <size_t... N>
constexpr std::array<HOOKPROC, sizeof...(N)> SlotHookProcs(std::index_sequence<N...>) {
  return {SlotHookProc<N>...};
}
constexpr std::array<HOOKPROC, kHookSlots> kSlotHookProcs = SlotHookProcs(std::make_index_sequence<kHookSlots>());

}  // namespace

HandleValue Win32Platform::SetWindowsHookExA(int idHook, LowLevelHookProc proc, void* context, HandleValue module,
                                             uint32_t threadId) {
  if (!proc) return 0;
  for (size_t i = 0; i < kHookSlots; ++i) {
    HookSlot& slot = g_hookSlots[i];
    if (slot.proc) continue;
    // Filled before the hook exists: the system may call it at once.
    slot = {nullptr, proc, context};
    slot.hook = ::SetWindowsHookExA(idHook, kSlotHookProcs[i], reinterpret_cast<HINSTANCE>(module), threadId);
    if (!slot.hook) slot = {};
    return reinterpret_cast<HandleValue>(slot.hook);
  }
  return 0;
}

intptr_t Win32Platform::CallNextHookEx(HandleValue hook, int code, uintptr_t wParam, intptr_t lParam) {
  return ::CallNextHookEx(reinterpret_cast<HHOOK>(hook), code, wParam, lParam);
}

bool Win32Platform::UnhookWindowsHookEx(HandleValue hook) {
  const bool ok = ::UnhookWindowsHookEx(reinterpret_cast<HHOOK>(hook)) != 0;
  for (HookSlot& slot : g_hookSlots) {
    if (ok && reinterpret_cast<HandleValue>(slot.hook) == hook) slot = {};
  }
  return ok;
}

HandleValue Win32Platform::ModuleHandle() { return reinterpret_cast<HandleValue>(::GetModuleHandleA(nullptr)); }

HandleValue Win32Platform::LoadLibraryA(ByteText name) {
  std::string n(name);
  return reinterpret_cast<HandleValue>(::LoadLibraryA(n.c_str()));
}

HandleValue Win32Platform::GetModuleHandleA(ByteText name) {
  std::string n(name);
  return reinterpret_cast<HandleValue>(::GetModuleHandleA(n.c_str()));
}

uintptr_t Win32Platform::GetProcAddress(HandleValue module, ByteText name) {
  std::string n(name);
  return reinterpret_cast<uintptr_t>(::GetProcAddress(reinterpret_cast<HMODULE>(module), n.c_str()));
}

bool Win32Platform::CallBlockInput(uintptr_t proc, int32_t block) {
  using BlockInputFn = BOOL(WINAPI*)(BOOL);
  return proc != 0 && reinterpret_cast<BlockInputFn>(proc)(block) != 0;
}

}  // namespace tamblo
