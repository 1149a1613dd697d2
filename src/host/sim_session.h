// One session of a packaged program on the simulated desktop: a package and
// a scenario in, a bounded run, the result out. `tamblo sim`, the run fuzz
// target and the host tests all drive the host through it.
//
// The session puts the packaged file into the desktop's own files at the
// desktop's executable path, so the host's start-up reads it as the runner
// reads its own file. Start() is that start-up (Host::Create). Run() then
// schedules the scenario's events, lets the message loop deliver them at
// their virtual times, and bounds the run three ways: at `timeLimitMs` the run
// is stopped as its stop hotkey stops it (keys and buttons the script holds
// stay held), 1 s later the program quits from its tray menu, and 2 s later
// the loop ends; a limit of steps (message pumps) or of wall-clock time stops
// the run and quits at once. The host window is then destroyed, unless the
// program ended its own process. The desktop is set up by the caller before
// Run (files, windows, processes, the log and its sink) and read by the
// caller afterwards; the session changes nothing of it besides the package
// file, the pump budget that a limit of steps or wall-clock time needs, and
// what the program does.
//
// This file belongs to the simulated side (it is built into tamblo_sim):
// nothing of the Win32 build includes it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/host.h"
#include "platform/sim/sim_desktop.h"

namespace tamblo {

struct SimScenario {
  // Events: virtual milliseconds, delivered by the message loop.
  struct Hotkey {
    uint64_t at;
    uint32_t modifiers, vk;
  };
  struct KeyEvent {  // a physical key seen by the keyboard hooks
    uint64_t at;
    uint32_t vk;
    bool down;
  };
  struct MenuItem {
    uint64_t at;
    int item;
  };
  std::vector<Hotkey> hotkeys;
  std::vector<KeyEvent> keyEvents;
  std::vector<uint64_t> trayClicks;
  std::vector<MenuItem> menuItems;

  // Started as a user starts the program: a header with automatic start
  // starts by itself; otherwise its start hotkey is pressed at `startAtMs`,
  // and a header without one ("无") has its main section run then. A start
  // hotkey that could not be registered is never pressed (SimResult says
  // so). Without this, only the scenario's events start anything.
  bool startAsAUserWould = false;
  uint64_t startAtMs = 500;

  // Desktop changes at virtual times (a window appears, a file goes...),
  // made by the message loop like any event.
  struct Change {
    uint64_t at;
    std::function<void(SimDesktop&)> make;
  };
  std::vector<Change> changes;

  // Calls attributed to script lines, and where the run stood when a limit
  // ended it (SimResult::standing); `onPass`, when set, is told every line
  // passed.
  bool traceLines = false;
  std::function<void(const SimPass&)> onPass;

  uint64_t timeLimitMs = 60'000;  // more than 0
  uint64_t stepLimit = 0;         // 0: none
  uint64_t wallLimitMs = 0;       // 0: none; then wallClockMs is required
  std::function<uint64_t()> wallClockMs;
};

enum class SimLimit { None, Steps, Wall, Stopped };

// Where a run stood when time or a limit ended it: the line it was on and
// the lines it passed last, oldest first, for telling what it was doing.
struct SimStanding {
  bool set = false;  // false: no run was in progress
  uint64_t at = 0;
  SimLine line;
  uint64_t lineSince = 0;       // when the line's pass began
  std::vector<SimPass> recent;  // at most kRecentPasses
  static constexpr size_t kRecentPasses = 1024;
};

struct SimResult {
  bool created = false;  // false: the program ended at start-up (the tray icon was refused)
  SimLimit reached = SimLimit::None;
  uint64_t steps = 0;      // message pumps
  uint64_t stoppedAt = 0;  // virtual milliseconds when the loop ended
  // The start hotkey could not be registered (startAsAUserWould), and its
  // text, which may be empty.
  bool startUnregistered = false;
  std::string unregisteredStart;
  SimStanding standing;  // traceLines only
};

class SimSession {
 public:
  // Puts `packagedFile` (a runner with its trailer) at the desktop's
  // executable path and makes the host; nothing is started yet.
  SimSession(SimDesktop& desktop, std::string packagedFile);
  SimSession(const SimSession&) = delete;
  SimSession& operator=(const SimSession&) = delete;

  Host& GetHost() { return host_; }
  SimDesktop& Desktop() { return desktop_; }

  // The host's start-up; false when the program ended there. Once only.
  bool Start();
  // Starts (when Start was not called), plays `scenario` to its bounds, and
  // flushes the log. Once only.
  SimResult Run(const SimScenario& scenario);
  // Stops the run at its next line and quits at once, as a limit does; the
  // first reason given is the one reported. For a caller's own reason (its
  // output refused a write): SimLimit::Stopped.
  void Stop(SimLimit why);

 private:
  void NoteStanding();

  SimDesktop& desktop_;
  Host host_;
  bool tracing_ = false;
  std::array<SimPass, SimStanding::kRecentPasses> recent_{};
  uint64_t passesSeen_ = 0;
  SimStanding standing_;
  bool started_ = false, created_ = false, quitting_ = false;
  SimLimit reached_ = SimLimit::None;
};

}  // namespace tamblo
