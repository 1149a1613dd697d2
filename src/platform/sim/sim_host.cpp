#include "platform/sim/sim_host.h"

#include <algorithm>

namespace tamblo {

// ---- schedule and pump ----

void SimHost::Schedule(uint64_t at, std::function<void()> deliver) {
  TakeIdlePumps();
  Event e{at, seq_++, std::move(deliver)};
  auto pos = std::upper_bound(schedule_.begin(), schedule_.end(), e, [](const Event& a, const Event& b) {
    return a.time < b.time || (a.time == b.time && a.seq < b.seq);
  });
  schedule_.insert(pos, std::move(e));
}

void SimHost::ScheduleKeys(uint64_t at, uint32_t modifiers, uint32_t vk) {
  Schedule(at, [this, modifiers, vk] {
    // Low-level hooks see every key of the combination before the hotkey arrives.
    static constexpr uint32_t kModifierKeys[][2] = {
        {win::kModControl, 0xA2}, {win::kModShift, 0xA0}, {win::kModAlt, 0xA4}};
    for (const auto& m : kModifierKeys) {
      if (modifiers & m[0]) input_.DeliverKeyToHooks(m[1], true);
    }
    input_.DeliverKeyToHooks(vk, true);
    DeliverHotKey(modifiers, vk);
    input_.DeliverKeyToHooks(vk, false);
    for (const auto& m : kModifierKeys) {
      if (modifiers & m[0]) input_.DeliverKeyToHooks(m[1], false);
    }
  });
}

void SimHost::ScheduleKeyEvent(uint64_t at, uint32_t vk, bool down) {
  Schedule(at, [this, vk, down] { input_.DeliverKeyToHooks(vk, down); });
}

void SimHost::ScheduleTrayClick(uint64_t at) {
  Schedule(at, [this] {
    if (desktop_.Events() && tray_.TrayClickable()) desktop_.Events()->OnTrayClick();
  });
}

void SimHost::ScheduleMenuItem(uint64_t at, int item) {
  Schedule(at, [this, item] {
    if (desktop_.Events() && tray_.TrayClickable()) desktop_.Events()->OnMenuItem(item);
  });
}

void SimHost::ScheduleAction(uint64_t at, std::function<void()> action) { Schedule(at, std::move(action)); }

void SimHost::DeliverHotKey(uint32_t modifiers, uint32_t vk) {
  for (const auto& [id, key] : hotKeys_) {
    if (key.modifiers == modifiers && key.vk == vk) {
      if (desktop_.Events()) desktop_.Events()->OnHotkey(id);
      return;
    }
  }
}

uint64_t SimHost::NextDue() const {
  uint64_t due = schedule_.empty() ? UINT64_MAX : schedule_.front().time;
  for (const auto& [id, timer] : timers_) due = std::min(due, timer.due);
  return due;
}

bool SimHost::DeliverOne() {
  const uint64_t now = core_.Now();
  uint64_t eventDue = schedule_.empty() ? UINT64_MAX : schedule_.front().time;
  int timerId = 0;
  uint64_t timerDue = UINT64_MAX;
  for (const auto& [id, timer] : timers_) {
    if (timer.due < timerDue) {
      timerDue = timer.due;
      timerId = id;
    }
  }
  if (eventDue <= now && eventDue <= timerDue) {
    // Taken off the schedule first, so a handler that pumps sees later events.
    std::function<void()> deliver = std::move(schedule_.front().deliver);
    schedule_.erase(schedule_.begin());
    deliver();
    return true;
  }
  if (timerDue <= now) {
    Timer& timer = timers_[timerId];
    timer.due = now + timer.interval;
    if (desktop_.Events()) desktop_.Events()->OnTimer(timerId);
    return true;
  }
  return false;
}

void SimHost::PumpMessages() {
  TakeIdlePumps();
  ++pumpCount_;
  core_.RecordClock("ProcessMessages");
  if (--pumpsUntilBudget_ == 0) {
    pumpsUntilBudget_ = pumpBudget_;
    if (onBudgetExhausted_) onBudgetExhausted_();
  }
  while (DeliverOne()) {
  }
  ArmIdlePumps();
}

void SimHost::ArmIdlePumps() {
  if (idleArmed_ != 0 || core_.LogClockAndPump() || !schedule_.empty() || !timers_.empty() || pumpsUntilBudget_ <= 1)
    return;
  idleArmed_ = idlePumps_ = pumpsUntilBudget_ - 1;
}

void SimHost::PumpUntil(uint64_t until) {
  for (;;) {
    while (DeliverOne()) {
    }
    if (core_.Now() >= until || terminated_) return;
    core_.AdvanceTo(std::min(until, std::max(core_.Now(), NextDue())));
  }
}

void SimHost::RunMessageLoop(uint64_t until) {
  try {
    while (!terminated_) {
      while (!terminated_ && DeliverOne()) {
      }
      if (terminated_ || core_.Now() >= until) return;
      core_.AdvanceTo(std::min(until, std::max(core_.Now(), NextDue())));
    }
  } catch (const SimProgramEnded&) {
    // The program terminated its own process; nothing of it runs any more.
  }
}

void SimHost::EndHostAtExit() {
  terminated_ = true;
  hotKeys_.clear();
  timers_.clear();
  schedule_.clear();
  openSplashes_ = 0;
  dialogShowing_ = false;
}

// ---- application ----

// Logged even with logging off, as it always has been.
void SimHost::RestoreApplication() { core_.Append("RestoreApplication", ""); }

void SimHost::SetShowMainForm(bool show) {
  core_.Record("SetShowMainForm", show ? "true" : "false");
  showMainForm_ = show;
  hostShown_ = show;
}

void SimHost::ShowHostWindow() {
  core_.Record("ShowHostWindow");
  hostShown_ = true;
  if (SimWindow* w = windows_.Window(SimCore::kHostWindow)) w->visible = true;
}

void SimHost::ShowErrorMessage(ByteText text) {
  core_.Record("ShowErrorMessage", text);
  errorMessages_.emplace_back(text);
}

void SimHost::CloseMainForm() {
  core_.Record("CloseMainForm");
  terminated_ = true;
}

// ---- timers ----

void SimHost::SetTimer(int id, uint32_t intervalMs) {
  core_.Record("SetTimer", id, intervalMs);
  TakeIdlePumps();
  timers_[id] = Timer{intervalMs, core_.Now() + intervalMs};
}

void SimHost::KillTimer(int id) {
  core_.Record("KillTimer", id);
  timers_.erase(id);
}

// ---- hotkeys ----

bool SimHost::RegisterHotKey(WindowHandle window, int32_t id, uint32_t modifiers, uint32_t vk) {
  core_.Record("RegisterHotKey", window, id, modifiers, vk);
  if (window != SimCore::kHostWindow || hotKeys_.count(id) != 0) return false;
  if (vk == 0 || vk > 0xFE || (modifiers & ~0x0Fu) != 0) return false;
  if (foreignHotKeys_.count(Key(modifiers, vk)) != 0) return false;
  for (const auto& [other, key] : hotKeys_) {
    if (key.modifiers == modifiers && key.vk == vk) return false;
  }
  hotKeys_[id] = SimHotKey{modifiers, vk};
  return true;
}

bool SimHost::UnregisterHotKey(WindowHandle window, int32_t id) {
  core_.Record("UnregisterHotKey", window, id);
  if (window != SimCore::kHostWindow) return false;
  return hotKeys_.erase(id) != 0;
}

// ---- message boxes ----

int SimHost::MessageBoxA(WindowHandle owner, ByteText text, ByteText caption, uint32_t type) {
  core_.Record("MessageBoxA", owner, text, caption, type);
  messageBoxes_.push_back({owner, std::string(text), std::string(caption), type});
  // A message box runs its own modal loop until it is closed.
  PumpUntil(core_.Now() + messageBoxOpenMs_);
  return win::kIdOk;
}

WindowHandle SimHost::GetActiveWindow() {
  core_.Record("GetActiveWindow");
  core_.Result(activeWindow_);
  return activeWindow_;
}

WindowHandle SimHost::GetLastActivePopup(WindowHandle window) {
  core_.Record("GetLastActivePopup", window);
  return window;
}

void SimHost::ShowMessage(ByteText text) {
  core_.Record("ShowMessage", text);
  plainMessages_.emplace_back(text);
  PumpUntil(core_.Now() + messageBoxOpenMs_);
}

// ---- splash window and information dialog ----

int32_t SimHost::MeasureSplashText(ByteText text) {
  // A model of Arial at 12 pixels: 7 pixels per shown ASCII character and
  // 12 per double-byte character; "&" is not shown, "&&" shows one "&".
  int32_t width = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '&') {
      if (i + 1 < text.size() && text[i + 1] == '&') {
        ++i;
        width += 7;
      }
      continue;
    }
    if (c >= 0x81 && c <= 0xFE && i + 1 < text.size()) {
      ++i;
      width += 12;
    } else {
      width += 7;
    }
  }
  core_.Record("MeasureSplashText", text);
  core_.Result(width);
  return width;
}

void SimHost::RunSplashWindow(ByteText text, int32_t left, int32_t top, int32_t width, int32_t height,
                              uint32_t intervalMs) {
  core_.Record("RunSplashWindow", text, left, top, width, height, intervalMs);
  const size_t index = splashes_.size();
  splashes_.push_back({std::string(text), left, top, width, height, intervalMs, core_.Now(), 0});
  ++openSplashes_;
  const uint64_t tick = core_.Now() + intervalMs;  // the timer starts before the fade-in
  core_.Advance(500);                              // fade-in, no messages processed
  PumpUntil(std::max(core_.Now(), tick));          // the modal loop until this window's tick
  core_.Advance(500);                              // fade-out
  splashes_[index].closedAt = core_.Now();
  --openSplashes_;
}

void SimHost::RunInformationDialog(const InformationDialogContents& contents) {
  core_.Record("RunInformationDialog", contents.caption);
  dialogs_.push_back(contents);
  dialogShowing_ = true;
  PumpUntil(core_.Now() + dialogOpenMs_);
  dialogShowing_ = false;
}

}  // namespace tamblo
