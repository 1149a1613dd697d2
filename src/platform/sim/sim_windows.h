// The simulated top-level windows, in z-order: titles, rectangles,
// visibility, show state, topmost, and what has been typed or pasted into
// an edit control. The runner's own host window is one of them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/sim/sim_core.h"

namespace tamblo {

struct SimWindow {
  enum class Show { Normal, Minimized, Maximized };
  WindowHandle handle = 0;
  std::string title;
  ScreenRect rect;
  bool visible = true;
  Show show = Show::Normal;
  bool topmost = false;
  bool refusesClose = false;  // its WM_CLOSE handler keeps it open
  // Its program stopped responding: what is left in its queue (asynchronous
  // showing and placing) does not happen, a sent message gets no answer.
  bool hung = false;
  bool acceptsText = false;  // an edit control: typed keys and pastes arrive here
  std::string text;          // what has arrived
};

class SimWindows : public WindowService {
 public:
  explicit SimWindows(SimCore& core);

  // ---- set-up and inspection ----
  WindowHandle AddWindow(const std::string& title, ScreenRect rect, bool acceptsText = false);
  void RemoveWindow(WindowHandle handle);
  // The window closes by itself right after it has been found `lookups`
  // times: gone between a lookup and the action on it.
  void VanishAfterLookups(WindowHandle handle, int lookups) { vanishing_[handle] = lookups; }
  SimWindow* Window(WindowHandle handle);
  const std::vector<SimWindow>& Windows() const { return windows_; }  // in z-order
  void SetFocus(WindowHandle handle) { focus_ = handle; }
  WindowHandle Focus() const { return focus_; }

  // ---- the calls ----
  WindowHandle FindWindowA(ByteText title) override;
  bool GetWindowRect(WindowHandle window, ScreenRect& rect) override;
  bool ShowWindowAsync(WindowHandle window, int command) override;
  bool PostMessageA(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) override;
  WindowHandle GetWindow(WindowHandle window, uint32_t command) override;
  WindowHandle FindWindowExA(ByteText title) override;
  intptr_t SendMessageA(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) override;
  bool SendMessageCallbackA(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam,
                            SendAsyncProc callback, uintptr_t data) override;
  bool SetWindowPos(WindowHandle window, intptr_t insertAfter, int32_t x, int32_t y, int32_t cx, int32_t cy,
                    uint32_t flags) override;
  int GetWindowTextA(WindowHandle window, std::string& text, int maxCount) override;

 private:
  // The first window whose title equals `title` without regard to case; 0 when none.
  WindowHandle FindByTitle(ByteText title) const;

  SimCore& core_;
  std::map<WindowHandle, int> vanishing_;
  std::vector<SimWindow> windows_;  // top-level windows in z-order
  WindowHandle nextWindow_ = 0x20000;
  WindowHandle focus_ = 0;
};

}  // namespace tamblo
