#include "platform/win32/win32_host.h"

#include <windows.h>

#include "platform/win32/resource_ids.h"

#include "platform/win32/win32_internal.h"
#include "platform/win32/win32_tray.h"

namespace tamblo {

namespace {

constexpr char kWindowClass[] = "TF_ex";

// The host whose window the procedure serves: the program's one host, set
// while it lives.
Win32Host* g_host = nullptr;

LRESULT CALLBACK HostWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (g_host) {
    intptr_t result = 0;
    // No exception may cross the window procedure.
    try {
      if (g_host->HandleMessage(message, wParam, lParam, result)) return result;
    } catch (...) {
      return 0;
    }
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

Win32Host::Win32Host(void* instance, Win32Tray& tray) : instance_(instance), tray_(tray) { g_host = this; }

Win32Host::~Win32Host() {
  DestroyHostWindow();
  if (g_host == this) g_host = nullptr;
}

bool Win32Host::CreateHostWindow() {
  HINSTANCE inst = static_cast<HINSTANCE>(instance_);
  WNDCLASSA wc = {};
  wc.lpfnWndProc = HostWindowProc;
  wc.hInstance = inst;
  wc.hIcon = LoadIconA(inst, MAKEINTRESOURCEA(IDI_APPLICATION_ICON));
  wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kWindowClass;
  if (!RegisterClassA(&wc)) return false;
  // A normal top-level window that stays hidden unless start-up fails.
  window_ = CreateWindowExA(0, kWindowClass, "F_ex", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 320, 200,
                            nullptr, nullptr, inst, nullptr);
  return window_ != nullptr;
}

void Win32Host::DestroyHostWindow() {
  if (!window_) return;
  tray_.HostWindowClosing();
  DestroyWindow(Hwnd(window_));
  window_ = nullptr;
}

void Win32Host::DispatchOne(void* msgPtr) {
  MSG* msg = static_cast<MSG*>(msgPtr);
  TranslateMessage(msg);
  DispatchMessageA(msg);
}

void Win32Host::RunMessageLoop() {
  MSG msg;
  while (!terminated_) {
    BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    if (got == 0 || got == -1) {
      terminated_ = true;
      break;
    }
    DispatchOne(&msg);
  }
}

void Win32Host::PumpMessages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      terminated_ = true;
      return;
    }
    DispatchOne(&msg);
  }
}

bool Win32Host::HandleMessage(unsigned message, uintptr_t wParam, intptr_t lParam, intptr_t& result) {
  result = 0;
  if (tray_.HandleHostMessage(message, wParam, lParam)) return true;
  DesktopEvents* events = Events();
  switch (message) {
    case WM_HOTKEY:
      if (events) events->OnHotkey(static_cast<int32_t>(wParam));
      return true;
    case WM_TIMER:
      if (events) events->OnTimer(static_cast<int>(wParam));
      return true;
    case WM_CLOSE:
      if (events) events->OnCloseRequest();
      return true;
    default: return false;
  }
}

// ---- application ----

std::string Win32Host::ExecutablePath() {
  char path[MAX_PATH + 1];
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  return std::string(path, n);
}

// The buffer grows until the whole path fits (a long path can reach 32767
// characters); a path that is cut would name another file.
std::u16string Win32Host::GetModuleFileNameW() {
  std::u16string path(MAX_PATH, u'\0');
  for (;;) {
    const DWORD size = static_cast<DWORD>(path.size());
    const DWORD n = ::GetModuleFileNameW(nullptr, reinterpret_cast<wchar_t*>(path.data()), size);
    if (n == 0) return std::u16string();
    if (n < size) {
      path.resize(n);
      return path;
    }
    if (size >= 32768) return std::u16string();
    path.resize(size * 2);
  }
}

void Win32Host::RestoreApplication() {
  if (window_ && IsIconic(Hwnd(window_))) ::ShowWindow(Hwnd(window_), SW_RESTORE);
}

void Win32Host::SetShowMainForm(bool show) {
  if (window_) ::ShowWindow(Hwnd(window_), show ? SW_SHOW : SW_HIDE);
}

void Win32Host::ShowHostWindow() {
  if (!window_) return;
  ::ShowWindow(Hwnd(window_), SW_SHOW);
  UpdateWindow(Hwnd(window_));
}

void Win32Host::CloseMainForm() {
  terminated_ = true;
  PostQuitMessage(0);
}

// MWMO_INPUTAVAILABLE: a message that arrived between the last pump and
// this call ends the wait too, so a hotkey pressed then is not held back
// until the time has passed.
uint32_t Win32Host::MsgWaitForMultipleObjects(uint32_t milliseconds) {
  return ::MsgWaitForMultipleObjectsEx(0, nullptr, milliseconds, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}

void Win32Host::SetTimer(int id, uint32_t intervalMs) {
  if (window_) ::SetTimer(Hwnd(window_), static_cast<UINT_PTR>(id), intervalMs, nullptr);
}

void Win32Host::KillTimer(int id) {
  if (window_) ::KillTimer(Hwnd(window_), static_cast<UINT_PTR>(id));
}

// ---- hotkeys ----

bool Win32Host::RegisterHotKey(WindowHandle window, int32_t id, uint32_t modifiers, uint32_t vk) {
  return ::RegisterHotKey(Hwnd(window), id, modifiers, vk) != 0;
}

bool Win32Host::UnregisterHotKey(WindowHandle window, int32_t id) { return ::UnregisterHotKey(Hwnd(window), id) != 0; }

// ---- modal loop ----

void Win32Host::RunModalLoop(const bool& done, void* dialog) {
  MSG msg;
  while (!done && !terminated_) {
    BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    if (got == 0 || got == -1) {
      // Leave the quit message for the application's own loop.
      terminated_ = true;
      PostQuitMessage(0);
      break;
    }
    if (dialog && IsDialogMessageA(Hwnd(dialog), &msg)) continue;
    DispatchOne(&msg);
  }
}

}  // namespace tamblo
