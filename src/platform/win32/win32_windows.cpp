/*
 * Passes window requests straight to user32, converting between the platform's handle type and
 * HWND. Only the asynchronous send keeps something beyond its call: a small heap record that
 * carries the caller's callback until the answer arrives.
 */
#include "platform/win32/win32_windows.h"

#include <windows.h>

#include "platform/win32/win32_internal.h"

namespace tamblo {

WindowHandle Win32Windows::FindWindowA(ByteText title) {
  // The copy gives the API the terminating null it needs. The null class name matches windows of
  // every class.
  std::string t(title);
  return reinterpret_cast<WindowHandle>(::FindWindowA(nullptr, t.c_str()));
}

bool Win32Windows::GetWindowRect(WindowHandle window, ScreenRect& rect) {
  RECT r;
  if (!::GetWindowRect(Hwnd(window), &r)) return false;
  rect = {r.left, r.top, r.right, r.bottom};
  return true;
}

bool Win32Windows::ShowWindowAsync(WindowHandle window, int command) {
  // Queues the request and does not wait for the window's thread, so a hung program cannot block
  // the caller here.
  return ::ShowWindowAsync(Hwnd(window), command) != 0;
}

bool Win32Windows::PostMessageA(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  return ::PostMessageA(Hwnd(window), message, wParam, lParam) != 0;
}

WindowHandle Win32Windows::GetWindow(WindowHandle window, uint32_t command) {
  return reinterpret_cast<WindowHandle>(::GetWindow(Hwnd(window), command));
}

WindowHandle Win32Windows::FindWindowExA(ByteText title) {
  std::string t(title);
  // With no parent and no starting child, the search runs over the top-level windows from the
  // beginning.
  return reinterpret_cast<WindowHandle>(::FindWindowExA(nullptr, nullptr, nullptr, t.c_str()));
}

intptr_t Win32Windows::SendMessageA(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  // Returns only after the receiving window has handled the message; a window that hangs holds up
  // the caller.
  return ::SendMessageA(Hwnd(window), message, wParam, lParam);
}

namespace {

// The callback and its data travel with the message; the system's callback
// hands them on and frees them. An answer that never comes keeps these few
// bytes until the program ends.
struct PendingAnswer {
  SendAsyncProc callback;
  uintptr_t data;
};

// Runs on the thread that sent the message, while that thread fetches messages if the window
// belongs to another thread.
VOID CALLBACK AnswerArrived(HWND, UINT, ULONG_PTR pending, LRESULT result) {
  auto* p = reinterpret_cast<PendingAnswer*>(pending);
  p->callback(p->data, result);
  delete p;
}

}  // namespace

bool Win32Windows::SendMessageCallbackA(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam,
                                        SendAsyncProc callback, uintptr_t data) {
  auto* pending = new PendingAnswer{callback, data};
  // Once this succeeds the record belongs to AnswerArrived, which may already have freed it when
  // the window is on this same thread. So pending is not touched on the way out.
  if (::SendMessageCallbackA(Hwnd(window), message, wParam, lParam, AnswerArrived,
                             reinterpret_cast<ULONG_PTR>(pending)))
    return true;
  // A failed send brings no callback, so the record is freed here.
  delete pending;
  return false;
}

bool Win32Windows::SetWindowPos(WindowHandle window, intptr_t insertAfter, int32_t x, int32_t y, int32_t cx, int32_t cy,
                                uint32_t flags) {
  // insertAfter is a number because it may be a window handle or a special value such as -1,
  // HWND_TOPMOST.
  return ::SetWindowPos(Hwnd(window), reinterpret_cast<HWND>(insertAfter), x, y, cx, cy, flags) != 0;
}

int Win32Windows::GetWindowTextA(WindowHandle window, std::string& text, int maxCount) {
  char buffer[1024];
  // The limit counts the terminating null: a maxCount of 5000 becomes 1024 and yields at most 1023
  // bytes.
  if (maxCount > static_cast<int>(sizeof buffer)) maxCount = sizeof buffer;
  int n = ::GetWindowTextA(Hwnd(window), buffer, maxCount);
  text.assign(buffer, n > 0 ? static_cast<size_t>(n) : 0);
  return n;
}

}  // namespace tamblo
