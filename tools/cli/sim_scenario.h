// The run that `tamblo sim`'s options describe: the simulated desktop set
// up as they say, and the events and bounds of the run.
#pragma once

#include <string>

#include "host/sim_session.h"
#include "platform/sim/sim_desktop.h"
#include "sim_options.h"

namespace tamblo {

// Where the simulated program's own file lies in the simulated files: at a
// path no script statement reaches, so that the desktop a script sees holds
// what the options describe, and nothing else.
inline constexpr const char* kSimPackagePath = "\\\\tamblo-sim\\package\\program.exe";

// The name the packaged program would have: FILE's name, its extension
// made .exe ("demo.txt" -> "demo.exe"), in code page 936.
std::string SimulatedExeName(const std::string& file);

// Sets up a new `desktop` as `options` describe it, with the simulated
// program's own file name and path and an empty log, and returns the
// scenario to run on it: started as a user starts the program.
SimScenario BuildSimScenario(const SimOptions& options, SimDesktop& desktop);

}  // namespace tamblo
