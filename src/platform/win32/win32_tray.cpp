#include "platform/win32/win32_tray.h"

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cstring>

#include "platform/win32/resource_ids.h"
#include "platform/win32/win32_host.h"
#include "platform/win32/win32_internal.h"

namespace tamblo {

namespace {

// The icon's callback message and id, and its animation timer on the host
// window (apart from the host's own timers).
constexpr UINT kTrayCallback = WM_APP + 1;
constexpr UINT kTrayId = 1;
constexpr UINT_PTR kAnimationTimer = 0x7A11;

}  // namespace

Win32Tray::Win32Tray(void* instance, Win32Host& host) : host_(host) {
  HINSTANCE inst = static_cast<HINSTANCE>(instance);
  icons_[0] = LoadImageA(inst, MAKEINTRESOURCEA(IDI_APPLICATION_ICON), IMAGE_ICON, 16, 16, 0);
  icons_[1] = LoadImageA(inst, MAKEINTRESOURCEA(IDI_FRAME_1), IMAGE_ICON, 16, 16, 0);
  icons_[2] = LoadImageA(inst, MAKEINTRESOURCEA(IDI_FRAME_2), IMAGE_ICON, 16, 16, 0);
  taskbarCreatedMessage_ = RegisterWindowMessageA("TaskbarCreated");
}

Win32Tray::~Win32Tray() {
  for (void*& icon : icons_) {
    if (icon) DestroyIcon(static_cast<HICON>(icon));
    icon = nullptr;
  }
}

bool Win32Tray::HandleHostMessage(unsigned message, uintptr_t wParam, intptr_t lParam) {
  if (message == WM_TIMER && wParam == kAnimationTimer) {
    SetTrayIcon(icon_ == Icon::Frame1 ? Icon::Frame2 : Icon::Frame1);
    return true;
  }
  if (message == kTrayCallback) {
    // The notification area sends these from another process. A click
    // handled inside that send runs the information dialog's modal loop
    // there: the shell waits for our reply all that time, and under Wine
    // the application's loop, back in its GetMessageA, no longer sees the
    // quit posted from inside the dialog, so 退出Tamblo leaves the program
    // running. Posted to ourselves, the click is handled from our loop.
    if (InSendMessage()) {
      ::PostMessageA(Hwnd(host_.HostWindow()), kTrayCallback, wParam, lParam);
      return true;
    }
    DesktopEvents* events = host_.Events();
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
  }
  if (taskbarCreatedMessage_ != 0 && message == taskbarCreatedMessage_) {
    // Explorer restarted: put the icon back.
    if (trayAdded_ && trayVisible_) TrayNotify(NIM_ADD);
    return true;
  }
  return false;
}

void Win32Tray::HostWindowClosing() {
  if (trayAdded_) TrayNotify(NIM_DELETE);
  trayAdded_ = false;
}

bool Win32Tray::TrayNotify(unsigned long message) {
  NOTIFYICONDATAA data = {};
  data.cbSize = sizeof data;
  data.hWnd = Hwnd(host_.HostWindow());
  data.uID = kTrayId;
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data.uCallbackMessage = kTrayCallback;
  data.hIcon = static_cast<HICON>(icons_[static_cast<int>(icon_)]);
  // The notification area holds at most 127 bytes of the hint.
  size_t n = hint_.size() < sizeof data.szTip - 1 ? hint_.size() : sizeof data.szTip - 1;
  memcpy(data.szTip, hint_.data(), n);
  data.szTip[n] = '\0';
  if (!Shell_NotifyIconA(message, &data)) return false;
  if (message != NIM_DELETE) shownHint_.assign(data.szTip, n);
  return true;
}

// A runner started as administrator runs above the shell's integrity
// level, and Windows drops the shell's TaskbarCreated on its way to it: the
// host window lets that one message through. Windows 7 and later filter
// per window; Vista has the filter too, with only the whole-process call;
// before Vista there is no filter and the message always arrives.
void Win32Tray::AllowTaskbarCreated() {
  if (taskbarCreatedAllowed_ || taskbarCreatedMessage_ == 0) return;
  taskbarCreatedAllowed_ = true;
  const HMODULE user32 = GetModuleHandleA("user32.dll");
  using AllowForWindowFn = BOOL(WINAPI*)(HWND, UINT, DWORD, void*);
  using AllowForProcessFn = BOOL(WINAPI*)(UINT, DWORD);
  if (const auto allow = reinterpret_cast<AllowForWindowFn>(
          reinterpret_cast<void*>(GetProcAddress(user32, "ChangeWindowMessageFilterEx")))) {
    allow(Hwnd(host_.HostWindow()), taskbarCreatedMessage_, 1 /* MSGFLT_ALLOW */, nullptr);
  } else if (const auto allowAll = reinterpret_cast<AllowForProcessFn>(
                 reinterpret_cast<void*>(GetProcAddress(user32, "ChangeWindowMessageFilter")))) {
    allowAll(taskbarCreatedMessage_, 1 /* MSGFLT_ADD */);
  }
}

bool Win32Tray::TrayCreate() {
  if (!host_.HostWindow()) return false;
  AllowTaskbarCreated();
  trayAdded_ = TrayNotify(NIM_ADD);
  trayVisible_ = trayAdded_;
  return trayAdded_;
}

void Win32Tray::SetTrayIcon(Icon icon) {
  icon_ = icon;
  if (trayAdded_ && trayVisible_ && !trayRemoved_) TrayNotify(NIM_MODIFY);
}

void Win32Tray::TraySetAnimate(bool on) {
  if (on == animate_) return;
  animate_ = on;
  if (!host_.HostWindow()) return;
  if (on) {
    SetTrayIcon(Icon::Frame1);
    ::SetTimer(Hwnd(host_.HostWindow()), kAnimationTimer, animateInterval_, nullptr);
  } else {
    ::KillTimer(Hwnd(host_.HostWindow()), kAnimationTimer);
  }
}

void Win32Tray::TraySetAnimateInterval(uint32_t ms) {
  animateInterval_ = ms;
  if (animate_ && host_.HostWindow()) ::SetTimer(Hwnd(host_.HostWindow()), kAnimationTimer, ms, nullptr);
}

void Win32Tray::TraySetHint(ByteText hint) {
  hint_.assign(hint.data(), hint.size());
  if (trayAdded_ && trayVisible_ && !trayRemoved_) TrayNotify(NIM_MODIFY);
}

void Win32Tray::TraySetApplicationIcon() { SetTrayIcon(Icon::Application); }

bool Win32Tray::TraySetVisible(bool visible) {
  if (trayRemoved_ || visible == trayVisible_) return true;
  // Hidden, the icon does not animate; shown again, it animates as before.
  if (visible) {
    if (!TrayNotify(NIM_ADD)) return false;
    trayAdded_ = true;
    trayVisible_ = true;
    if (animate_) ::SetTimer(Hwnd(host_.HostWindow()), kAnimationTimer, animateInterval_, nullptr);
  } else {
    if (animate_) ::KillTimer(Hwnd(host_.HostWindow()), kAnimationTimer);
    if (!TrayNotify(NIM_DELETE)) return false;
    trayVisible_ = false;
  }
  return true;
}

bool Win32Tray::TrayShowBalloon(ByteText title, ByteText text, uint32_t timeoutMs, uint32_t infoFlags) {
  NOTIFYICONDATAA data = {};
  data.cbSize = sizeof data;
  data.hWnd = Hwnd(host_.HostWindow());
  data.uID = kTrayId;
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_INFO;
  data.uCallbackMessage = kTrayCallback;
  data.hIcon = static_cast<HICON>(icons_[static_cast<int>(icon_)]);
  size_t n = std::min(hint_.size(), sizeof data.szTip - 1);
  memcpy(data.szTip, hint_.data(), n);
  n = std::min(text.size(), sizeof data.szInfo - 1);
  memcpy(data.szInfo, text.data(), n);
  n = std::min(title.size(), sizeof data.szInfoTitle - 1);
  memcpy(data.szInfoTitle, title.data(), n);
  data.uTimeout = timeoutMs;
  data.dwInfoFlags = infoFlags;
  return Shell_NotifyIconA(NIM_MODIFY, &data) != FALSE;
}

void Win32Tray::TrayRemove() {
  if (trayRemoved_) return;
  if (host_.HostWindow()) ::KillTimer(Hwnd(host_.HostWindow()), kAnimationTimer);
  if (trayAdded_ && trayVisible_) TrayNotify(NIM_DELETE);
  trayRemoved_ = true;
  trayAdded_ = false;
}

void Win32Tray::ShowPopupMenu() {
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  AppendMenuA(menu, MF_STRING, kMenuItemInfo, "相关信息");
  AppendMenuA(menu, MF_STRING, kMenuItemQuit, "退出Tamblo");
  POINT at;
  ::GetCursorPos(&at);
  // The window must be in the foreground for the menu to close on a click elsewhere.
  SetForegroundWindow(Hwnd(host_.HostWindow()));
  int item = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, at.x, at.y, 0,
                            Hwnd(host_.HostWindow()), nullptr);
  ::PostMessageA(Hwnd(host_.HostWindow()), WM_NULL, 0, 0);
  DestroyMenu(menu);
  if (item != 0 && host_.Events()) host_.Events()->OnMenuItem(item);
}

}  // namespace tamblo
