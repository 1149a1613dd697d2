// The simulated input: keys and mouse buttons held down, the cursor
// (clipped to the screen), typing into the focused edit control, the
// low-level keyboard hooks with their contexts, and BlockInput reached
// through a bound procedure address.
#pragma once

#include <bitset>
#include <cstdint>
#include <map>
#include <vector>

#include "platform/sim/sim_clipboard.h"
#include "platform/sim/sim_core.h"
#include "platform/sim/sim_screen.h"
#include "platform/sim/sim_windows.h"

namespace tamblo {

class SimHost;

class SimInput : public InputService {
 public:
  // Typed keys arrive in the focused window of `windows`; Ctrl+V pastes
  // the text of `clipboard`; the cursor stays on `screen`; a synthesized
  // key reaches the hooks at the next pump of `host`.
  SimInput(SimCore& core, SimWindows& windows, SimClipboard& clipboard, SimScreen& screen, SimHost& host)
      : core_(core), windows_(windows), clipboard_(clipboard), screen_(screen), host_(host) {}

  // ---- set-up and inspection ----
  bool KeyDownState(uint8_t vk) const { return keysDown_[vk]; }
  // The virtual-key codes of the keys still down, in ascending order.
  std::vector<uint8_t> KeysDown() const;
  bool LeftButtonDown() const { return leftDown_; }
  bool RightButtonDown() const { return rightDown_; }
  struct Click {
    char button;  // 'L' or 'R'
    bool down;
    ScreenPoint at;
  };
  const std::vector<Click>& ButtonEvents() const { return buttonEvents_; }
  void ClearButtonEvents() { buttonEvents_.clear(); }
  ScreenPoint Cursor() const { return cursor_; }
  void RefuseHooks(bool refuse) { refuseHooks_ = refuse; }
  size_t InstalledHooks() const { return hooks_.size(); }
  // A key event reaching every installed low-level keyboard hook, or only
  // those of `only` that are still installed; one that keybd_event
  // synthesized carries the injected flag, as on Windows.
  void DeliverKeyToHooks(uint32_t vk, bool down, bool injected = false, const std::vector<HandleValue>* only = nullptr);
  std::vector<HandleValue> HookHandles() const;
  // The process has ended: the system removes its hooks.
  void RemoveHooksAtExit() { hooks_.clear(); }
  // Input blocking through a bound BlockInput.
  void FailBinding(bool fail) { bindingFails_ = fail; }
  bool InputBlocked() const { return inputBlocked_; }

  // ---- the calls ----
  // A synthesized key passes the low-level hooks installed when it is sent,
  // as on Windows, where the input thread calls each through the hooking
  // thread's queue: so at that thread's next pump, not inside keybd_event.
  void keybd_event(uint8_t vk, uint8_t scan, uint32_t flags, uintptr_t extraInfo) override;
  void mouse_event(uint32_t flags, int32_t dx, int32_t dy, int32_t data, uintptr_t extraInfo) override;
  uint32_t MapVirtualKeyA(uint32_t code, uint32_t mapType) override;
  bool SetCursorPos(int32_t x, int32_t y) override;
  bool GetCursorPos(ScreenPoint& point) override;
  HandleValue SetWindowsHookExA(int idHook, LowLevelHookProc proc, void* context, HandleValue module,
                                uint32_t threadId) override;
  intptr_t CallNextHookEx(HandleValue, int, uintptr_t, intptr_t) override { return 0; }
  bool UnhookWindowsHookEx(HandleValue hook) override;
  HandleValue ModuleHandle() override { return 0x400000; }
  HandleValue LoadLibraryA(ByteText name) override;
  HandleValue GetModuleHandleA(ByteText name) override;
  uintptr_t GetProcAddress(HandleValue module, ByteText name) override;
  bool CallBlockInput(uintptr_t proc, int32_t block) override;

 private:
  struct Hook {
    LowLevelHookProc proc;
    void* context;
  };
  void TypeKey(uint8_t vk);

  SimCore& core_;
  SimWindows& windows_;
  SimClipboard& clipboard_;
  SimScreen& screen_;
  SimHost& host_;
  ScreenPoint cursor_;
  std::bitset<256> keysDown_;  // by virtual-key code
  bool leftDown_ = false, rightDown_ = false;
  std::vector<Click> buttonEvents_;
  std::map<HandleValue, Hook> hooks_;
  bool refuseHooks_ = false;
  bool bindingFails_ = false, inputBlocked_ = false;
};

}  // namespace tamblo
