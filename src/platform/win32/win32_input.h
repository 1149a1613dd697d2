// Input on the real desktop: synthesized keys and mouse, the cursor, the
// low-level keyboard hooks, and BlockInput through a bound address.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/platform.h"

namespace tamblo {

class Win32Input final : public InputService {
 public:
  Win32Input() = default;
  ~Win32Input();
  Win32Input(const Win32Input&) = delete;
  Win32Input& operator=(const Win32Input&) = delete;

  // A relayed key event's work: runs the installed keyboard hooks, newest
  // first, each passing the event on by CallNextHookEx.
  intptr_t RunHooks(int code, uintptr_t wParam, intptr_t lParam);

  void keybd_event(uint8_t vk, uint8_t scan, uint32_t flags, uintptr_t extraInfo) override;
  void mouse_event(uint32_t flags, int32_t dx, int32_t dy, int32_t data, uintptr_t extraInfo) override;
  uint32_t MapVirtualKeyA(uint32_t code, uint32_t mapType) override;
  bool SetCursorPos(int32_t x, int32_t y) override;
  bool GetCursorPos(ScreenPoint& point) override;
  HandleValue SetWindowsHookExA(int idHook, LowLevelHookProc proc, void* context, HandleValue module,
                                uint32_t threadId) override;
  intptr_t CallNextHookEx(HandleValue hook, int code, uintptr_t wParam, intptr_t lParam) override;
  bool UnhookWindowsHookEx(HandleValue hook) override;
  HandleValue ModuleHandle() override;
  HandleValue LoadLibraryA(ByteText name) override;
  HandleValue GetModuleHandleA(ByteText name) override;
  uintptr_t GetProcAddress(HandleValue module, ByteText name) override;
  bool CallBlockInput(uintptr_t proc, int32_t block) override;

 private:
  // Keyboard hooks, oldest first, behind one system hook.
  struct Hook {
    HandleValue id;
    LowLevelHookProc proc;
    void* context;
  };
  // Calls the newest hook installed before the hook `id` (or the system's
  // next hook when there is none).
  intptr_t CallHookBefore(HandleValue id, int code, uintptr_t wParam, intptr_t lParam);
  // The thread that installs the system hook and answers it; false when it
  // could not start or the system refused the hook.
  bool StartHookThread(HandleValue module);
  void RemoveSystemHook();
  std::vector<Hook> hooks_;
  HandleValue hookThread_ = 0;
  uint32_t hookThreadId_ = 0;
  HandleValue lastHookId_ = 0;
  HandleValue runningHook_ = 0;  // the hook whose procedure is running; 0 when none
};

}  // namespace tamblo
