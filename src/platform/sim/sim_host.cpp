/*
 * Runs the simulated program's events and timers on virtual time. Scheduled events wait in
 * schedule_, ordered by time, and timers in timers_; DeliverOne hands over one item that is due,
 * and the pumps and loops repeat it until nothing is left. PumpMessages does not move the clock
 * itself, MsgWaitForMultipleObjects moves it without delivering, and PumpUntil and RunMessageLoop
 * alternate both. Setting terminated_ ends those two loops.
 */
#include "platform/sim/sim_host.h"

#include <algorithm>

namespace tamblo {

// ---- schedule and pump ----

namespace {

// The calls of a delivered event are the program's, as long as it lasts,
// even when the delivery ends in an exception.
struct EventScope {
  SimCore& core;
  // What EnterEvent returned, handed back on leaving. A handler that pumps opens scopes inside
  // this one, and they close in reverse order.
  const int32_t outer;
  explicit EventScope(SimCore& c) : core(c), outer(c.EnterEvent()) {}
  ~EventScope() { core.LeaveEvent(outer); }
};

}  // namespace

void SimHost::Schedule(uint64_t at, std::function<void()> deliver) {
  TakeIdlePumps();
  Event e{at, seq_++, std::move(deliver)};
  // Equal times are ordered by sequence number, so two events for time 100 arrive in the order
  // they were scheduled.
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
    // The whole combination is one event. Control and Shift with a key give: Control down, Shift
    // down, key down, the hotkey, key up, Control up, Shift up.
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
    // The tray is checked at delivery, not when scheduling, so a click on an icon that has gone by
    // then is dropped.
    if (Events() && tray_.TrayClickable()) Events()->OnTrayClick();
  });
}

void SimHost::ScheduleMenuItem(uint64_t at, int item) {
  Schedule(at, [this, item] {
    if (Events() && tray_.TrayClickable()) Events()->OnMenuItem(item);
  });
}

void SimHost::ScheduleAction(uint64_t at, std::function<void()> action) { Schedule(at, std::move(action)); }

void SimHost::DeliverHotKey(uint32_t modifiers, uint32_t vk) {
  for (const auto& [id, key] : hotKeys_) {
    // Modifiers must match exactly; an extra Shift is no match. The loop is left right after the
    // call, since the handler may change hotKeys_.
    if (key.modifiers == modifiers && key.vk == vk) {
      if (Events()) Events()->OnHotkey(id);
      return;
    }
  }
}

uint64_t SimHost::NextDue() const {
  // UINT64_MAX stands for nothing pending; callers cap it with their own limit.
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
  // On a tie the scheduled event goes before the timer.
  if (eventDue <= now && eventDue <= timerDue) {
    // Taken off the schedule first, so a handler that pumps sees later events.
    std::function<void()> deliver = std::move(schedule_.front().deliver);
    schedule_.erase(schedule_.begin());
    EventScope scope(core_);
    deliver();
    return true;
  }
  if (timerDue <= now) {
    Timer& timer = timers_[timerId];
    // Set again before the handler runs, so the handler can kill or reset its timer. Counting from
    // now merges missed ticks: with interval 100, due at 100 and the clock at 350, one tick
    // arrives and the next is due at 450.
    timer.due = now + timer.interval;
    EventScope scope(core_);
    if (Events()) Events()->OnTimer(timerId);
    return true;
  }
  return false;
}

void SimHost::PumpMessages() {
  TakeIdlePumps();
  ++pumpCount_;
  core_.RecordClock("ProcessMessages");
  if (--pumpsUntilBudget_ == 0) {
    // Refilled before the callback, so the count is already full if the callback pumps or throws.
    // With a budget of 3, each third counted pump calls it.
    pumpsUntilBudget_ = pumpBudget_;
    if (onBudgetExhausted_) onBudgetExhausted_();
  }
  while (DeliverOne()) {
  }
  // After the events, so that a line whose pass a stop cut short before it
  // ran is told with the run stopped.
  if (core_.WatchesPasses()) core_.LookForPass();
  ArmIdlePumps();
}

void SimHost::ArmIdlePumps() {
  // Arms when further pumps would find no event or timer and nothing has to log or watch them.
  // With 5 pumps left, 4 are armed, which keeps the one that uses up the budget out of the idle
  // count.
  if (idleArmed_ != 0 || core_.LogClockAndPump() || core_.WatchesPasses() || !schedule_.empty() || !timers_.empty() ||
      pumpsUntilBudget_ <= 1)
    return;
  idleArmed_ = idlePumps_ = pumpsUntilBudget_ - 1;
}

// Virtual time runs to the next event or timer, or by the whole wait when
// none is due before it.
uint32_t SimHost::MsgWaitForMultipleObjects(uint32_t milliseconds) {
  TakeIdlePumps();
  core_.RecordClock("MsgWaitForMultipleObjects", milliseconds);
  const uint64_t now = core_.Now();
  const uint64_t due = NextDue();
  // At time 1000 with a wait of 50, an item due at 1030 stops the clock there and returns 0; one
  // due at 1080 gives a timeout at 1050. The item itself is left for a later pump.
  if (due <= now + milliseconds) {
    core_.AdvanceTo(std::max(now, due));
    return 0;
  }
  core_.AdvanceTo(now + milliseconds);
  return win::kWaitTimeout;
}

void SimHost::PumpUntil(uint64_t until) {
  for (;;) {
    // Runs before the time check, so even a wait of zero length delivers what is due now.
    while (DeliverOne()) {
    }
    if (core_.Now() >= until || terminated_) return;
    // The inner max keeps the clock from going back, and the min stops it at `until` when nothing
    // is due sooner.
    core_.AdvanceTo(std::min(until, std::max(core_.Now(), NextDue())));
  }
}

void SimHost::RunMessageLoop(uint64_t until) {
  try {
    while (!terminated_) {
      // Checked before each delivery, so events still due after a termination stay undelivered.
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
  // A loop still on the stack sees the flag and returns, and the emptied queues leave it nothing
  // to deliver.
  terminated_ = true;
  hotKeys_.clear();
  timers_.clear();
  schedule_.clear();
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
  // Leaves showMainForm_ as it was, unlike SetShowMainForm, which sets both.
  hostShown_ = true;
  if (SimWindow* w = windows_.Window(SimCore::kHostWindow)) w->visible = true;
}

void SimHost::CloseMainForm() {
  core_.Record("CloseMainForm");
  // Just raises the flag; the running handler finishes before the loop ends.
  terminated_ = true;
}

// ---- timers ----

void SimHost::SetTimer(int id, uint32_t intervalMs) {
  core_.Record("SetTimer", id, intervalMs);
  // Comes before the timer is added, because idle pumps are armed on the condition that there are
  // no timers.
  TakeIdlePumps();
  // An id in use is replaced and starts over: at time 1000 with interval 250, the first tick is
  // due at 1250.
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
  // Keys run from 1 to 0xFE, and modifier bits above the low four are refused.
  if (vk == 0 || vk > 0xFE || (modifiers & ~0x0Fu) != 0) return false;
  if (foreignHotKeys_.count(Key(modifiers, vk)) != 0) return false;
  // A combination belongs to one id at a time, so DeliverHotKey has at most one match.
  for (const auto& [other, key] : hotKeys_) {
    if (key.modifiers == modifiers && key.vk == vk) return false;
  }
  hotKeys_[id] = SimHotKey{modifiers, vk};
  return true;
}

bool SimHost::UnregisterHotKey(WindowHandle window, int32_t id) {
  core_.Record("UnregisterHotKey", window, id);
  if (window != SimCore::kHostWindow) return false;
  // Frees both the id and its combination; an id that is not registered gives false.
  return hotKeys_.erase(id) != 0;
}

}  // namespace tamblo
