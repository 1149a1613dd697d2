// Other programs' windows on the real desktop: lookups by title, the
// z-order walk, showing, moving, messages and titles.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace tamblo {

// Gives the rest of the program its access to windows through plain handles and numbers, so that
// callers need no Windows header. A handle found by title or by GetWindow is what the other
// methods take; it is not owned and may go stale when its window closes.
class Win32Windows final : public WindowService {
 public:
  WindowHandle FindWindowA(ByteText title) override;
  bool GetWindowRect(WindowHandle window, ScreenRect& rect) override;
  bool ShowWindowAsync(WindowHandle window, int command) override;
  // Returns once the message is queued; SendMessageA waits for the answer instead.
  bool PostMessageA(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) override;
  WindowHandle GetWindow(WindowHandle window, uint32_t command) override;
  WindowHandle FindWindowExA(ByteText title) override;
  intptr_t SendMessageA(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) override;
  // A true result promises only that the message was sent; the answer comes later through
  // callback, together with data.
  bool SendMessageCallbackA(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam,
                            SendAsyncProc callback, uintptr_t data) override;
  bool SetWindowPos(WindowHandle window, intptr_t insertAfter, int32_t x, int32_t y, int32_t cx, int32_t cy,
                    uint32_t flags) override;
  int GetWindowTextA(WindowHandle window, std::string& text, int maxCount) override;
};

}  // namespace tamblo
