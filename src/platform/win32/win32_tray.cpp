// The tray icon TI_ex on the real desktop: the notification-area icon with
// its hint, animation and balloon, and its right-click menu.
#include "platform/win32/win32_platform.h"

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cstring>

#include "platform/win32/win32_internal.h"

namespace tamblo {

bool Win32Platform::TrayNotify(unsigned long message) {
  NOTIFYICONDATAA data = {};
  data.cbSize = sizeof data;
  data.hWnd = Hwnd(window_);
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

bool Win32Platform::TrayCreate() {
  if (!window_) return false;
  trayAdded_ = TrayNotify(NIM_ADD);
  trayVisible_ = trayAdded_;
  return trayAdded_;
}

void Win32Platform::SetTrayIcon(Icon icon) {
  icon_ = icon;
  if (trayAdded_ && trayVisible_ && !trayRemoved_) TrayNotify(NIM_MODIFY);
}

void Win32Platform::TraySetAnimate(bool on) {
  if (on == animate_) return;
  animate_ = on;
  if (!window_) return;
  if (on) {
    SetTrayIcon(Icon::Frame1);
    ::SetTimer(Hwnd(window_), kAnimationTimer, animateInterval_, nullptr);
  } else {
    ::KillTimer(Hwnd(window_), kAnimationTimer);
  }
}

void Win32Platform::TraySetAnimateInterval(uint32_t ms) {
  animateInterval_ = ms;
  if (animate_ && window_) ::SetTimer(Hwnd(window_), kAnimationTimer, ms, nullptr);
}

void Win32Platform::TraySetHint(ByteText hint) {
  hint_.assign(hint.data(), hint.size());
  if (trayAdded_ && trayVisible_ && !trayRemoved_) TrayNotify(NIM_MODIFY);
}

void Win32Platform::TraySetApplicationIcon() { SetTrayIcon(Icon::Application); }

bool Win32Platform::TraySetVisible(bool visible) {
  if (trayRemoved_ || visible == trayVisible_) return true;
  // Hidden, the icon does not animate; shown again, it animates as before.
  if (visible) {
    if (!TrayNotify(NIM_ADD)) return false;
    trayAdded_ = true;
    trayVisible_ = true;
    if (animate_) ::SetTimer(Hwnd(window_), kAnimationTimer, animateInterval_, nullptr);
  } else {
    if (animate_) ::KillTimer(Hwnd(window_), kAnimationTimer);
    if (!TrayNotify(NIM_DELETE)) return false;
    trayVisible_ = false;
  }
  return true;
}

bool Win32Platform::TrayShowBalloon(ByteText title, ByteText text, uint32_t timeoutMs, uint32_t infoFlags) {
  NOTIFYICONDATAA data = {};
  data.cbSize = sizeof data;
  data.hWnd = Hwnd(window_);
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

void Win32Platform::TrayRemove() {
  if (trayRemoved_) return;
  if (window_) ::KillTimer(Hwnd(window_), kAnimationTimer);
  if (trayAdded_ && trayVisible_) TrayNotify(NIM_DELETE);
  trayRemoved_ = true;
  trayAdded_ = false;
}

void Win32Platform::ShowPopupMenu() {
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  AppendMenuA(menu, MF_STRING, kMenuItemInfo, "相关信息");
  AppendMenuA(menu, MF_STRING, kMenuItemQuit, "退出Tamblo");
  POINT at;
  ::GetCursorPos(&at);
  // The window must be in the foreground for the menu to close on a click elsewhere.
  SetForegroundWindow(Hwnd(window_));
  int item =
      TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, at.x, at.y, 0, Hwnd(window_), nullptr);
  ::PostMessageA(Hwnd(window_), WM_NULL, 0, 0);
  DestroyMenu(menu);
  if (item != 0 && Events()) Events()->OnMenuItem(item);
}

}  // namespace tamblo
