// The host window on the real desktop: its class and procedure, the
// application's message loop and our own modal loop, the application object,
// the host window's timers and hotkeys, and message boxes.
#include "platform/win32/win32_platform.h"

#include <windows.h>

#include "platform/win32/resource_ids.h"

#include "platform/win32/win32_internal.h"

namespace tamblo {

namespace {

constexpr char kWindowClass[] = "TF_ex";

Win32Platform* g_platform = nullptr;

LRESULT CALLBACK HostWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (g_platform) {
    intptr_t result = 0;
    // No exception may cross the window procedure.
    try {
      if (g_platform->HandleMessage(message, wParam, lParam, result)) return result;
    } catch (...) {
      return 0;
    }
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

Win32Platform::Win32Platform(void* instance) : instance_(instance) { g_platform = this; }

Win32Platform::~Win32Platform() {
  EndScreenCapture();
  hooks_.clear();
  RemoveSystemHook();
  DestroyHostWindow();
  if (g_platform == this) g_platform = nullptr;
}

bool Win32Platform::CreateHostWindow() {
  HINSTANCE inst = static_cast<HINSTANCE>(instance_);
  icons_[0] = LoadImageA(inst, MAKEINTRESOURCEA(IDI_APPLICATION_ICON), IMAGE_ICON, 16, 16, 0);
  icons_[1] = LoadImageA(inst, MAKEINTRESOURCEA(IDI_FRAME_1), IMAGE_ICON, 16, 16, 0);
  icons_[2] = LoadImageA(inst, MAKEINTRESOURCEA(IDI_FRAME_2), IMAGE_ICON, 16, 16, 0);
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
  taskbarCreatedMessage_ = RegisterWindowMessageA("TaskbarCreated");
  return window_ != nullptr;
}

void Win32Platform::DestroyHostWindow() {
  if (!window_) return;
  if (trayAdded_) TrayNotify(NIM_DELETE);
  trayAdded_ = false;
  DestroyWindow(Hwnd(window_));
  window_ = nullptr;
  for (void*& icon : icons_) {
    if (icon) DestroyIcon(static_cast<HICON>(icon));
    icon = nullptr;
  }
}

void Win32Platform::DispatchOne(void* msgPtr) {
  MSG* msg = static_cast<MSG*>(msgPtr);
  TranslateMessage(msg);
  DispatchMessageA(msg);
}

void Win32Platform::RunMessageLoop() {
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

void Win32Platform::PumpMessages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      terminated_ = true;
      return;
    }
    DispatchOne(&msg);
  }
}

bool Win32Platform::HandleMessage(unsigned message, uintptr_t wParam, intptr_t lParam, intptr_t& result) {
  DesktopEvents* events = Events();
  result = 0;
  switch (message) {
    case WM_HOTKEY:
      if (events) events->OnHotkey(static_cast<int32_t>(wParam));
      return true;
    case WM_TIMER:
      if (wParam == kAnimationTimer) {
        SetTrayIcon(icon_ == Icon::Frame1 ? Icon::Frame2 : Icon::Frame1);
      } else if (events) {
        events->OnTimer(static_cast<int>(wParam));
      }
      return true;
    case kTrayCallback:
      // The notification area sends these from another process. A click
      // handled inside that send runs the information dialog's modal loop
      // there: the shell waits for our reply all that time, and under Wine
      // the application's loop, back in its GetMessageA, no longer sees the
      // quit posted from inside the dialog, so 退出Tamblo leaves the program
      // running. Posted to ourselves, the click is handled from our loop.
      if (InSendMessage()) {
        ::PostMessageA(Hwnd(window_), kTrayCallback, wParam, lParam);
        return true;
      }
      switch (static_cast<UINT>(lParam)) {
        case WM_LBUTTONDOWN: leftPressed_ = true; break;
        case WM_LBUTTONUP:
          if (leftPressed_ && events) {
            leftPressed_ = false;
            events->OnTrayClick();
          }
          leftPressed_ = false;
          break;
        case WM_RBUTTONUP: ShowPopupMenu(); break;
        default: break;
      }
      return true;
    case WM_CLOSE:
      if (events) events->OnCloseRequest();
      return true;
    default:
      if (taskbarCreatedMessage_ != 0 && message == taskbarCreatedMessage_) {
        // Explorer restarted: put the icon back.
        if (trayAdded_ && trayVisible_) TrayNotify(NIM_ADD);
        return true;
      }
      return false;
  }
}

// ---- application ----

std::string Win32Platform::ExecutablePath() {
  char path[MAX_PATH + 1];
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  return std::string(path, n);
}

WindowHandle Win32Platform::HostWindow() { return reinterpret_cast<WindowHandle>(window_); }

void Win32Platform::RestoreApplication() {
  if (window_ && IsIconic(Hwnd(window_))) ::ShowWindow(Hwnd(window_), SW_RESTORE);
}

void Win32Platform::SetShowMainForm(bool show) {
  if (window_) ::ShowWindow(Hwnd(window_), show ? SW_SHOW : SW_HIDE);
}

void Win32Platform::ShowHostWindow() {
  if (!window_) return;
  ::ShowWindow(Hwnd(window_), SW_SHOW);
  UpdateWindow(Hwnd(window_));
}

void Win32Platform::ShowErrorMessage(ByteText text) {
  std::string message(text);
  ::MessageBoxA(Hwnd(window_), message.c_str(), "tamblo", MB_OK | MB_ICONERROR);
}

void Win32Platform::CloseMainForm() {
  terminated_ = true;
  PostQuitMessage(0);
}

void Win32Platform::SetTimer(int id, uint32_t intervalMs) {
  if (window_) ::SetTimer(Hwnd(window_), static_cast<UINT_PTR>(id), intervalMs, nullptr);
}

void Win32Platform::KillTimer(int id) {
  if (window_) ::KillTimer(Hwnd(window_), static_cast<UINT_PTR>(id));
}

// ---- hotkeys ----

bool Win32Platform::RegisterHotKey(WindowHandle window, int32_t id, uint32_t modifiers, uint32_t vk) {
  return ::RegisterHotKey(Hwnd(window), id, modifiers, vk) != 0;
}

bool Win32Platform::UnregisterHotKey(WindowHandle window, int32_t id) {
  return ::UnregisterHotKey(Hwnd(window), id) != 0;
}

// ---- message boxes ----

int Win32Platform::MessageBoxA(WindowHandle owner, ByteText text, ByteText caption, uint32_t type) {
  std::string t(text), c(caption);
  return ::MessageBoxA(Hwnd(owner), t.c_str(), c.c_str(), type);
}

WindowHandle Win32Platform::GetActiveWindow() { return reinterpret_cast<WindowHandle>(::GetActiveWindow()); }

WindowHandle Win32Platform::GetLastActivePopup(WindowHandle window) {
  return reinterpret_cast<WindowHandle>(::GetLastActivePopup(Hwnd(window)));
}

void Win32Platform::ShowMessage(ByteText text) {
  std::string t(text);
  // The application title: the executable's name without its extension.
  std::string title = ExecutablePath();
  title = title.substr(title.find_last_of("\\/:") + 1);
  if (size_t dot = title.rfind('.'); dot != std::string::npos) title.resize(dot);
  ::MessageBoxA(Hwnd(window_), t.c_str(), title.c_str(), MB_OK);
}

// ---- modal loop ----

void Win32Platform::RunModalLoop(const bool& done, void* dialog) {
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
