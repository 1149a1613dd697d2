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

// The file the simulated program runs from, for FILE (a packaged program or
// a script), read in `encoding`: a packaged program as it is, a script as
// its package text with its length. Throws ToolError.
std::string SimPackagedFile(const std::string& file, SourceEncoding encoding);

// Sets up a new `desktop` as `options` describe it, with the simulated
// program's own file name and path and an empty log, and returns the
// scenario to run on it: started as a user starts the program.
SimScenario BuildSimScenario(const SimOptions& options, SimDesktop& desktop);

}  // namespace tamblo
