/*
 * Models top-level windows as a vector in z-order, front first. Calls look a window up by handle
 * or title, record themselves in the core and change the stored SimWindow; an unknown handle makes
 * them fail or return 0. Windows leave the vector through RemoveWindow, reached by WM_CLOSE, by a
 * used-up lookup count or directly.
 */
#include "platform/sim/sim_windows.h"

#include <algorithm>

namespace tamblo {

SimWindows::SimWindows(SimCore& core) : core_(core) {
  // The runner's own host window is a hidden top-level window like any other.
  SimWindow host;
  host.handle = SimCore::kHostWindow;
  host.title = "F_ex";
  host.rect = {100, 100, 420, 300};
  host.visible = false;
  // Added first, so the host heads the z-order; AddWindow appends behind it.
  windows_.push_back(host);
}

WindowHandle SimWindows::AddWindow(const std::string& title, ScreenRect rect, bool acceptsText) {
  SimWindow w;
  // Handles run 0x20000, 0x20010 and so on, and are not reused after a window goes.
  w.handle = nextWindow_;
  nextWindow_ += 0x10;
  w.title = title;
  w.rect = rect;
  w.acceptsText = acceptsText;
  windows_.push_back(w);
  return w.handle;
}

void SimWindows::RemoveWindow(WindowHandle handle) {
  windows_.erase(
      std::remove_if(windows_.begin(), windows_.end(), [&](const SimWindow& w) { return w.handle == handle; }),
      windows_.end());
}

// The pointer is into windows_, so adding or removing a window can make it invalid; look the
// handle up again afterwards.
SimWindow* SimWindows::Window(WindowHandle handle) {
  for (SimWindow& w : windows_) {
    if (w.handle == handle) return &w;
  }
  return nullptr;
}

WindowHandle SimWindows::FindByTitle(ByteText title) const {
  const std::string folded = FoldCase(title);
  for (const SimWindow& w : windows_) {
    if (FoldCase(w.title) == folded) return w.handle;
  }
  return 0;
}

WindowHandle SimWindows::FindWindowA(ByteText title) {
  const WindowHandle found = FindByTitle(title);
  core_.Record("FindWindowA", "NULL", title);
  core_.Result(found);
  // With a count of 1 the first successful lookup still returns the handle, but the window is gone
  // when the caller uses it; with 2 it goes after the second. FindWindowExA does not count.
  auto v = vanishing_.find(found);
  if (found != 0 && v != vanishing_.end() && --v->second <= 0) {
    vanishing_.erase(v);
    RemoveWindow(found);
  }
  return found;
}

bool SimWindows::GetWindowRect(WindowHandle window, ScreenRect& rect) {
  core_.Record("GetWindowRect", window);
  SimWindow* w = Window(window);
  if (!w) return false;
  rect = w->rect;
  return true;
}

bool SimWindows::ShowWindowAsync(WindowHandle window, int command) {
  core_.Record("ShowWindowAsync", window, command);
  SimWindow* w = Window(window);
  if (!w) return false;
  // Success here means only that the request was queued; a hung window does not carry it out.
  if (w->hung) return true;
  if (command == win::kSwHide) w->visible = false;
  if (command == win::kSwShow) w->visible = true;
  return true;
}

bool SimWindows::PostMessageA(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  core_.Record("PostMessageA", window, message, wParam, lParam);
  SimWindow* w = Window(window);
  if (!w) return false;
  if (message == win::kWmSysCommand && wParam == win::kScMaximize) w->show = SimWindow::Show::Maximized;
  if (message == win::kWmSysCommand && wParam == win::kScMinimize) w->show = SimWindow::Show::Minimized;
  return true;
}

WindowHandle SimWindows::GetWindow(WindowHandle window, uint32_t command) {
  WindowHandle result = 0;
  if (command == win::kGwHwndFirst && Window(window) && !windows_.empty()) result = windows_.front().handle;
  if (command == win::kGwHwndNext) {
    // Comparing i + 1 with the size avoids wrapping below zero on an empty list, and leaves 0 for
    // the last window.
    for (size_t i = 0; i + 1 < windows_.size(); ++i) {
      if (windows_[i].handle == window) result = windows_[i + 1].handle;
    }
  }
  core_.Record("GetWindow", window, command);
  core_.Result(result);
  return result;
}

WindowHandle SimWindows::FindWindowExA(ByteText title) {
  const WindowHandle found = FindByTitle(title);
  core_.Record("FindWindowExA", "NULL, NULL, NULL", title);
  core_.Result(found);
  return found;
}

intptr_t SimWindows::SendMessageA(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  core_.Record("SendMessageA", window, message, wParam, lParam);
  SimWindow* w = Window(window);
  if (!w) return 0;
  // After a removal w may point at an erased or shifted element, so nothing may read it.
  if (message == win::kWmClose && !w->refusesClose) RemoveWindow(window);
  return 0;
}

// A window that answers does so at once: the model has no queue of answers.
bool SimWindows::SendMessageCallbackA(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam,
                                      SendAsyncProc callback, uintptr_t data) {
  core_.Record("SendMessageCallbackA", window, message, wParam, lParam);
  SimWindow* w = Window(window);
  if (!w) return false;
  if (w->hung) return true;
  // Removal comes before the callback, so a callback that looks for the window no longer finds it.
  // A hung window has returned true above, without a callback.
  if (message == win::kWmClose && !w->refusesClose) RemoveWindow(window);
  callback(data, 0);
  return true;
}

bool SimWindows::SetWindowPos(WindowHandle window, intptr_t insertAfter, int32_t x, int32_t y, int32_t cx, int32_t cy,
                              uint32_t flags) {
  core_.Record("SetWindowPos", window, insertAfter, x, y, cx, cy, flags);
  SimWindow* w = Window(window);
  if (!w) return false;
  if (w->hung && (flags & win::kSwpAsyncWindowPos) != 0) return true;
  if (insertAfter == win::kHwndTopmost) w->topmost = true;
  if (insertAfter == win::kHwndNoTopmost) w->topmost = false;
  return true;
}

int SimWindows::GetWindowTextA(WindowHandle window, std::string& text, int maxCount) {
  core_.Record("GetWindowTextA", window, maxCount);
  text.clear();
  SimWindow* w = Window(window);
  if (!w || maxCount <= 0) return 0;
  // maxCount includes the terminating null, as in Windows: "Notepad" with 4 gives "Not" and
  // returns 3.
  text = w->title.substr(0, static_cast<size_t>(maxCount - 1));
  return static_cast<int>(text.size());
}

}  // namespace tamblo
