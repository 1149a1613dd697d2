// The simulated host window and message loop: the schedule of events
// (hotkey presses, tray clicks, menu items, physical keys, actions) that the
// pump delivers once their virtual time has come, the host window's timers
// and hotkeys, the application object, and the modal windows that pump
// while they are open (message boxes, the splash window, the information
// dialog).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/information_dialog_contents.h"
#include "platform/sim/sim_core.h"
#include "platform/sim/sim_input.h"
#include "platform/sim/sim_tray.h"
#include "platform/sim/sim_windows.h"

namespace tamblo {

struct SimHotKey {
  uint32_t modifiers;
  uint32_t vk;
};

class SimHost {
 public:
  // Events go to `desktop`'s DesktopEvents. `idlePumps` is the desktop's
  // count of ProcessMessages calls that will find nothing (see Platform).
  SimHost(SimCore& core, Platform& desktop, uint64_t& idlePumps, SimWindows& windows, SimTray& tray, SimInput& input)
      : core_(core), desktop_(desktop), idlePumps_(idlePumps), windows_(windows), tray_(tray), input_(input) {}

  // ---- set-up and inspection ----
  void SetExecutablePath(std::string path) { executablePath_ = std::move(path); }

  // Events delivered by the message pump once their virtual time has come.
  void ScheduleKeys(uint64_t at, uint32_t modifiers, uint32_t vk);  // a hotkey press
  void ScheduleTrayClick(uint64_t at);
  void ScheduleMenuItem(uint64_t at, int item);
  void ScheduleAction(uint64_t at, std::function<void()> action);
  // A physical key event, seen by installed low-level keyboard hooks.
  void ScheduleKeyEvent(uint64_t at, uint32_t vk, bool down);
  bool HasPendingEvents() const { return !schedule_.empty(); }

  // The application's message loop: pumps and lets virtual time pass until
  // the application terminates or `until` is reached.
  void RunMessageLoop(uint64_t until);
  // Lets time pass to `until` while pumping, as a modal window does.
  void PumpUntil(uint64_t until);

  // Another program holding a hotkey.
  void TakeHotKeyElsewhere(uint32_t modifiers, uint32_t vk) { foreignHotKeys_.insert(Key(modifiers, vk)); }
  void ReleaseHotKeysElsewhere() { foreignHotKeys_.clear(); }

  // Message boxes, splash windows and the information dialog as they were shown.
  // Milliseconds each message box stays open (pumping) before it is closed.
  void SetMessageBoxOpenMs(uint64_t ms) { messageBoxOpenMs_ = ms; }
  struct MessageBoxRecord {
    WindowHandle owner;
    std::string text, caption;
    uint32_t type;
  };
  const std::vector<MessageBoxRecord>& MessageBoxes() const { return messageBoxes_; }
  const std::vector<std::string>& PlainMessages() const { return plainMessages_; }
  const std::vector<std::string>& ErrorMessages() const { return errorMessages_; }
  struct Splash {
    std::string text;
    int32_t left, top, width, height;
    uint32_t interval;
    uint64_t shownAt, closedAt;
  };
  const std::vector<Splash>& Splashes() const { return splashes_; }
  int OpenSplashes() const { return openSplashes_; }
  // Milliseconds the information dialog stays open before its user closes it.
  void SetInformationDialogOpenMs(uint64_t ms) { dialogOpenMs_ = ms; }
  const std::vector<InformationDialogContents>& InformationDialogs() const { return dialogs_; }
  bool InformationDialogShowing() const { return dialogShowing_; }
  void SetActiveWindow(WindowHandle window) { activeWindow_ = window; }

  // Calls `exhausted` each time ProcessMessages has been called another
  // `pumps` times: a bound for scripts that loop without letting time pass.
  void SetPumpBudget(uint64_t pumps, std::function<void()> exhausted) {
    TakeIdlePumps();
    pumpBudget_ = pumps == 0 ? 1 : pumps;
    pumpsUntilBudget_ = pumpBudget_;
    onBudgetExhausted_ = std::move(exhausted);
  }
  uint64_t PumpCount() const { return pumpCount_ + (idleArmed_ - idlePumps_); }

  // Leaves GetTickCount, Sleep, ProcessMessages and QueryPerformanceCounter
  // out of the log (they dominate long waits).
  void SetLogClockAndPump(bool log) {
    TakeIdlePumps();
    core_.SetLogClockAndPumpFlag(log);
  }

  const std::map<int32_t, SimHotKey>& HotKeys() const { return hotKeys_; }
  bool MainFormShown() const { return hostShown_; }
  bool TimerActive(int id) const { return timers_.count(id) != 0; }
  // The process has ended: its hotkeys, timers, pending messages and modal
  // windows are gone, and the application has terminated.
  void EndHostAtExit();

  // ---- the calls ----
  void PumpMessages();
  std::string ExecutablePath() { return executablePath_; }
  WindowHandle HostWindow() { return SimCore::kHostWindow; }
  void RestoreApplication();
  void SetShowMainForm(bool show);
  void ShowHostWindow();
  void ShowErrorMessage(ByteText text);
  void CloseMainForm();
  bool Terminated() { return terminated_; }
  void SetTimer(int id, uint32_t intervalMs);
  void KillTimer(int id);
  bool RegisterHotKey(WindowHandle window, int32_t id, uint32_t modifiers, uint32_t vk);
  bool UnregisterHotKey(WindowHandle window, int32_t id);
  int MessageBoxA(WindowHandle owner, ByteText text, ByteText caption, uint32_t type);
  WindowHandle GetActiveWindow();
  WindowHandle GetLastActivePopup(WindowHandle window);
  void ShowMessage(ByteText text);
  int32_t MeasureSplashText(ByteText text);
  void RunSplashWindow(ByteText text, int32_t left, int32_t top, int32_t width, int32_t height, uint32_t intervalMs);
  void RunInformationDialog(const InformationDialogContents& contents);

 private:
  struct Event {
    uint64_t time;
    uint64_t seq;
    std::function<void()> deliver;
  };
  struct Timer {
    uint32_t interval;
    uint64_t due;
  };
  static uint64_t Key(uint32_t modifiers, uint32_t vk) { return (uint64_t{modifiers} << 32) | vk; }
  void Schedule(uint64_t at, std::function<void()> deliver);
  // Earliest due time of an event or timer; UINT64_MAX when none.
  uint64_t NextDue() const;
  bool DeliverOne();  // delivers the earliest item that is due; false when none
  // Idle pumps: with nothing scheduled, no timer and no log of pumps, the
  // pumps up to the next budget pump deliver nothing, so they are left to
  // the interface's counter (idleArmed_ of them were granted). Anything that
  // could make a pump deliver takes back the rest first.
  void ArmIdlePumps();
  void TakeIdlePumps() {
    const uint64_t taken = idleArmed_ - idlePumps_;
    pumpCount_ += taken;
    pumpsUntilBudget_ -= taken;
    idleArmed_ = idlePumps_ = 0;
  }
  void DeliverHotKey(uint32_t modifiers, uint32_t vk);

  SimCore& core_;
  Platform& desktop_;
  uint64_t& idlePumps_;
  SimWindows& windows_;
  SimTray& tray_;
  SimInput& input_;

  uint64_t seq_ = 0;
  std::vector<Event> schedule_;  // kept sorted by (time, seq)
  std::map<int, Timer> timers_;
  std::map<int32_t, SimHotKey> hotKeys_;
  std::set<uint64_t> foreignHotKeys_;
  uint64_t pumpCount_ = 0;
  uint64_t pumpBudget_ = UINT64_MAX;
  uint64_t pumpsUntilBudget_ = UINT64_MAX;
  uint64_t idleArmed_ = 0;
  std::function<void()> onBudgetExhausted_;

  std::string executablePath_ = "C:\\tamblo.exe";
  bool showMainForm_ = true;
  bool hostShown_ = false;
  bool terminated_ = false;
  std::vector<std::string> errorMessages_;
  std::vector<MessageBoxRecord> messageBoxes_;
  uint64_t messageBoxOpenMs_ = 0;
  std::vector<std::string> plainMessages_;
  std::vector<Splash> splashes_;
  int openSplashes_ = 0;
  uint64_t dialogOpenMs_ = 0;
  std::vector<InformationDialogContents> dialogs_;
  bool dialogShowing_ = false;
  WindowHandle activeWindow_ = 0;
};

}  // namespace tamblo
