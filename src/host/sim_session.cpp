#include "host/sim_session.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace tamblo {

SimSession::SimSession(SimDesktop& desktop, std::string packagedFile) : desktop_(desktop), host_(desktop) {
  desktop_.AddFileWithBytes(desktop_.ExecutablePath(), std::move(packagedFile));
}

bool SimSession::Start() {
  if (!started_) {
    started_ = true;
    created_ = host_.Create();
  }
  return created_;
}

void SimSession::NoteStanding() {
  if (!tracing_ || standing_.set) return;
  const SimLine line = desktop_.CurrentLineOfRun();
  if (line.depth == 0) return;
  standing_.set = true;
  standing_.at = desktop_.Now();
  standing_.line = line;
  const size_t kept = static_cast<size_t>(std::min<uint64_t>(passesSeen_, recent_.size()));
  for (size_t i = 0; i < kept; ++i) standing_.recent.push_back(recent_[(passesSeen_ - kept + i) % recent_.size()]);
  // Stopped in the pump of the line's own pass, before it was told.
  if (standing_.recent.empty() || standing_.recent.back().line.pass != line.pass)
    standing_.recent.push_back({standing_.at, line});
  standing_.lineSince = standing_.recent.back().time;
}

void SimSession::Stop(SimLimit why) {
  NoteStanding();
  if (reached_ == SimLimit::None) reached_ = why;
  host_.Fields().Running = false;
  // As the tray menu's quit: the run ends at its next line and the program
  // at once, tray icon or not.
  if (!quitting_) {
    quitting_ = true;
    desktop_.ScheduleAction(desktop_.Now(), [this] { host_.QuitFromMenu(); });
  }
}

SimResult SimSession::Run(const SimScenario& scenario) {
  const uint64_t wallStart = scenario.wallLimitMs != 0 ? scenario.wallClockMs() : 0;
  if (scenario.traceLines) {
    tracing_ = true;
    desktop_.SetExecutingLine(&host_.Context().executing);
    desktop_.SetPassWatch([this, onPass = scenario.onPass](const SimPass& pass) {
      // A pass that a stop cut short runs nothing of its line.
      if (!host_.Fields().Running) return;
      recent_[passesSeen_++ % recent_.size()] = pass;
      if (onPass) onPass(pass);
    });
  }
  SimResult result;
  result.created = Start();
  if (result.created) {
    if (scenario.startAsAUserWould) {
      const std::string startText(host_.Package().StartHotkeyText());
      if (startText != kAutoStart) {
        auto startKey = desktop_.HotKeys().find(host_.Fields().StartHotkeyId);
        if (startKey != desktop_.HotKeys().end()) {
          desktop_.ScheduleKeys(scenario.startAtMs, startKey->second.modifiers, startKey->second.vk);
        } else if (startText != kNoHotkey) {
          // A hotkey that could not be registered never arrives: on Windows
          // this program never runs.
          result.startUnregistered = true;
          result.unregisteredStart = startText;
        } else {
          desktop_.ScheduleAction(scenario.startAtMs, [this] {
            try {
              host_.RunMainSection();
            } catch (const std::exception&) {
            }
          });
        }
      }
    }
    for (const SimScenario::Hotkey& h : scenario.hotkeys) desktop_.ScheduleKeys(h.at, h.modifiers, h.vk);
    for (const SimScenario::KeyEvent& k : scenario.keyEvents) desktop_.ScheduleKeyEvent(k.at, k.vk, k.down);
    for (uint64_t at : scenario.trayClicks) desktop_.ScheduleTrayClick(at);
    for (const SimScenario::MenuItem& m : scenario.menuItems) desktop_.ScheduleMenuItem(m.at, m.item);
    for (const SimScenario::Change& c : scenario.changes)
      desktop_.ScheduleAction(c.at, [this, make = c.make] { make(desktop_); });
    // Stopped as a stop hotkey stops it, not by Alt+P, which would let go of
    // what the script holds down.
    desktop_.ScheduleAction(scenario.timeLimitMs, [this] {
      NoteStanding();
      host_.StopSteps();
    });
    if (scenario.stepLimit != 0 || scenario.wallLimitMs != 0) {
      // Both bounds are looked at every 1024 steps: a loop that never lets
      // virtual time pass is stopped by them, not by the virtual clock.
      const uint64_t steps = scenario.stepLimit != 0 ? scenario.stepLimit : UINT64_MAX;
      desktop_.SetPumpBudget(std::min<uint64_t>(steps, 1024),
                             [this, steps, wallStart, wallLimit = scenario.wallLimitMs, clock = scenario.wallClockMs] {
                               if (desktop_.PumpCount() >= steps) Stop(SimLimit::Steps);
                               if (wallLimit != 0 && clock() - wallStart >= wallLimit) Stop(SimLimit::Wall);
                               if (reached_ != SimLimit::None) host_.Fields().Running = false;
                             });
    }
    desktop_.ScheduleMenuItem(scenario.timeLimitMs + 1000, kMenuItemQuit);
    desktop_.RunMessageLoop(scenario.timeLimitMs + 2000);
    if (!desktop_.ProgramEnded()) host_.FormDestroy();
  }
  desktop_.FlushLog();
  if (tracing_) {
    desktop_.SetPassWatch(nullptr);
    desktop_.SetExecutingLine(nullptr);
  }
  result.standing = std::move(standing_);
  result.reached = reached_;
  result.steps = desktop_.PumpCount();
  result.stoppedAt = desktop_.Now();
  return result;
}

}  // namespace tamblo
