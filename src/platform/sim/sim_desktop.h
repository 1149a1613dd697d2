// A simulated desktop: a model of the services the runner uses, driven by a
// virtual clock and a schedule of events. Calls change its state and land in
// an ordered log with their arguments and the virtual time.
//
// Each service is its own model, with its state, its set-up and its calls,
// and implements that service's interface itself:
//   sim_core      the virtual clock, the call log, handle values
//   sim_host      host window, message loop and schedule, timers, hotkeys
//   sim_dialogs   message boxes, splash window, information dialog
//   sim_tray      tray icon and balloons
//   sim_input     keys, mouse, cursor, keyboard hooks, BlockInput
//   sim_windows   top-level windows
//   sim_processes processes, snapshots, process handles
//   sim_screen    screen pixels and device contexts
//   sim_files     files, working directory, shell operations, shortcuts
//   sim_system    clock calls, local time, beep, token, exit, working set
//   sim_mixer     audio mixer
//   sim_clipboard clipboard
// SimDesktop composes them: it is the Desktop the logic takes (one model
// per service), and the models' set-up and inspection calls are its own.
// A call of a service's interface can be made on the SimDesktop itself
// too, except CloseHandle, which each of processes, files and system has.
#pragma once

#include "platform/platform.h"
#include "platform/sim/sim_clipboard.h"
#include "platform/sim/sim_core.h"
#include "platform/sim/sim_dialogs.h"
#include "platform/sim/sim_files.h"
#include "platform/sim/sim_host.h"
#include "platform/sim/sim_input.h"
#include "platform/sim/sim_mixer.h"
#include "platform/sim/sim_processes.h"
#include "platform/sim/sim_screen.h"
#include "platform/sim/sim_system.h"
#include "platform/sim/sim_tray.h"
#include "platform/sim/sim_windows.h"

namespace tamblo {

// Desktop comes last: its references are bound to the models, which are
// then already constructed.
class SimDesktop final : private SimCore,
                         public SimSystem,
                         public SimClipboard,
                         public SimScreen,
                         public SimWindows,
                         public SimTray,
                         public SimInput,
                         public SimMixer,
                         public SimFiles,
                         public SimProcesses,
                         public SimHost,
                         public SimDialogs,
                         public Desktop {
 public:
  SimDesktop();
  SimDesktop(const SimDesktop&) = delete;
  SimDesktop& operator=(const SimDesktop&) = delete;

  // ---- the clock and the log ----
  using SimCore::CallsTo;
  using SimCore::ClearLog;
  using SimCore::CurrentLineOfRun;
  using SimCore::FlushLog;
  using SimCore::kHostWindow;
  using SimCore::Log;
  using SimCore::Now;
  using SimCore::OpenHandles;
  using SimCore::SetExecutingLine;
  using SimCore::SetLogging;
  using SimCore::SetLogSink;
  // Told each line a run passes (SimCore::SetPassWatch); pumps that would
  // otherwise be skipped as idle then look at every line.
  void SetPassWatch(std::function<void(const SimPass&)> watch) {
    SimCore::SetPassWatch(std::move(watch));
    SetLogClockAndPump(SimCore::LogClockAndPump());
  }

 private:
  // The program's own process has ended: the system frees what every
  // service held for it (handles, hooks, hotkeys, timers, windows, icon).
  void EndProgram();
};

}  // namespace tamblo
