// Where `tamblo pack SCRIPT -o OUT` finds the plain runner when no runner is
// named. The places, in order, relative to the folder of the tool's own
// executable; the first file that exists wins:
//   1. tamblo.exe               a Windows copy: tamblo-cli.exe beside the runner
//   2. ../share/tamblo/tamblo.exe  the `cmake --install` layout (PREFIX/bin/tamblo)
//   3. ../win/tamblo.exe        a developer's tree (build/native/tamblo, build/win)
// `--runner FILE` and the two-argument form `pack RUNNER SCRIPT` bypass the
// search.
#pragma once

#include <string>
#include <vector>

namespace tamblo {

// The candidate paths for a tool at `toolPath`, in search order. Empty when
// `toolPath` has no folder part.
std::vector<std::string> RunnerCandidates(const std::string& toolPath);

// The first candidate that is a regular file. Throws ToolError naming every
// place looked at when none is.
std::string FindRunner(const std::string& toolPath);

}  // namespace tamblo
