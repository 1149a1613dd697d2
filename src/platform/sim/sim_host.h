// The simulated host window and message loop: the schedule of events
// (hotkey presses, tray clicks, menu items, physical keys, actions) that the
// pump delivers once their virtual time has come, the host window's timers
// and hotkeys, and the application object.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/sim/sim_core.h"
#include "platform/sim/sim_input.h"
#include "platform/sim/sim_tray.h"
#include "platform/sim/sim_windows.h"

namespace tamblo {

struct SimHotKey {
  uint32_t modifiers;
  uint32_t vk;
};

class SimHost : public HostService {
 public:
  // Events go to the DesktopEvents set on this service. A tray click or
  // menu item arrives while `tray` can take one; scheduled keys pass the
  // hooks of `input`.
  SimHost(SimCore& core, SimWindows& windows, SimTray& tray, SimInput& input)
      : core_(core), windows_(windows), tray_(tray), input_(input) {}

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
  // The process has ended: its hotkeys, timers and pending messages are
  // gone, and the application has terminated.
  void EndHostAtExit();

  // ---- the calls ----
  std::string ExecutablePath() override { return executablePath_; }
  // The model's path bytes as code units, as the simulated files convert.
  std::u16string GetModuleFileNameW() override {
    std::u16string path;
    for (char c : executablePath_) path.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return path;
  }
  WindowHandle HostWindow() override { return SimCore::kHostWindow; }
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
};

}  // namespace tamblo
