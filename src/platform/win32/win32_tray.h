// The tray icon TI_ex on the real desktop: the notification-area icon with
// its hint, animation and balloon, and its right-click menu.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace tamblo {

class Win32Host;

class Win32Tray final : public TrayService {
 public:
  // The icon sits on `host`'s window and hands its clicks and menu items to
  // the host's events.
  Win32Tray(void* instance, Win32Host& host);
  ~Win32Tray();
  Win32Tray(const Win32Tray&) = delete;
  Win32Tray& operator=(const Win32Tray&) = delete;

  // The host window's messages that belong to the icon (its callback, its
  // animation timer, the taskbar's re-creation); true when it was one.
  bool HandleHostMessage(unsigned message, uintptr_t wParam, intptr_t lParam);
  // The host window is about to go: the icon leaves the notification area.
  void HostWindowClosing();
  // The hint as the notification area last accepted it (the szTip of the
  // last NIM_ADD or NIM_MODIFY that Shell_NotifyIconA took).
  const std::string& ShownTrayHint() const { return shownHint_; }

  bool TrayCreate() override;
  void TraySetAnimate(bool on) override;
  void TraySetAnimateInterval(uint32_t ms) override;
  void TraySetHint(ByteText hint) override;
  void TraySetApplicationIcon() override;
  bool TraySetVisible(bool visible) override;
  void TrayRemove() override;
  bool TrayShowBalloon(ByteText title, ByteText text, uint32_t timeoutMs, uint32_t infoFlags) override;

 private:
  void AllowTaskbarCreated();
  enum class Icon { Application, Frame1, Frame2 };
  bool TrayNotify(unsigned long message);
  void ShowPopupMenu();
  void SetTrayIcon(Icon icon);

  Win32Host& host_;
  void* icons_[3] = {nullptr, nullptr, nullptr};
  unsigned taskbarCreatedMessage_ = 0;
  bool taskbarCreatedAllowed_ = false;
  std::string hint_;
  std::string shownHint_;
  Icon icon_ = Icon::Application;
  bool trayAdded_ = false;
  bool trayVisible_ = true;
  bool trayRemoved_ = false;
  bool animate_ = false;
  uint32_t animateInterval_ = 450;
  bool leftPressed_ = false;
};

}  // namespace tamblo
