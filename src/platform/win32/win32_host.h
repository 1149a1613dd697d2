// The host window on the real desktop: its class and procedure, the
// application's message loop and our own modal loop, the application
// object, and the host window's timers and hotkeys.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace tamblo {

class Win32Tray;

class Win32Host final : public HostService {
 public:
  // The host window's tray messages go to `tray`, which must outlive this.
  Win32Host(void* instance, Win32Tray& tray);
  ~Win32Host();
  Win32Host(const Win32Host&) = delete;
  Win32Host& operator=(const Win32Host&) = delete;

  bool CreateHostWindow();
  void DestroyHostWindow();
  // The application's message loop: until the main form has closed.
  void RunMessageLoop();
  // A modal loop of our own: pumps until `done` is set or the application
  // ends. With a dialog window, the dialog manager gets the keys first:
  // Enter presses the focused (or default) button, Esc cancels, Tab moves.
  void RunModalLoop(const bool& done, void* dialog = nullptr);
  // The host window procedure's work; returns true when it handled the message.
  bool HandleMessage(unsigned message, uintptr_t wParam, intptr_t lParam, intptr_t& result);

  void* Instance() const { return instance_; }

  std::string ExecutablePath() override;
  std::u16string GetModuleFileNameW() override;
  WindowHandle HostWindow() override { return reinterpret_cast<WindowHandle>(window_); }
  void RestoreApplication() override;
  void SetShowMainForm(bool show) override;
  void ShowHostWindow() override;
  void CloseMainForm() override;
  bool Terminated() override { return terminated_; }
  uint32_t MsgWaitForMultipleObjects(uint32_t milliseconds) override;
  void SetTimer(int id, uint32_t intervalMs) override;
  void KillTimer(int id) override;
  bool RegisterHotKey(WindowHandle window, int32_t id, uint32_t modifiers, uint32_t vk) override;
  bool UnregisterHotKey(WindowHandle window, int32_t id) override;

 protected:
  void PumpMessages() override;

 private:
  void DispatchOne(void* msg);

  void* instance_;
  Win32Tray& tray_;
  void* window_ = nullptr;
  bool terminated_ = false;
};

}  // namespace tamblo
