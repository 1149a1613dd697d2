// What `tamblo sim` prints: each call of the run as it is made, then the
// desktop as the run left it. The end state is read once into SimEndState
// and written from it as text or as JSON.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/sim_session.h"
#include "platform/sim/sim_desktop.h"
#include "run_standing.h"
#include "sim_lines.h"
#include "sim_options.h"

namespace tamblo {

// The end of a run. Texts are UTF-8.
struct SimEndState {
  ScreenPoint cursor;
  std::string trayHint;
  bool trayVisible = false;
  bool trayRemoved = false;
  std::string clipboard;
  std::vector<std::string> windows;    // top-level, but the program's own; "（隐藏）" after a hidden one's title
  std::vector<std::string> processes;  // besides the program's own
  std::vector<std::string> deleted;    // paths, in the order they went
  uint16_t volume = 0;
  bool inputBlocked = false;
  std::vector<uint32_t> exitRequests;  // the flags of each shutdown or restart asked for
  std::optional<std::string> error;    // where and why the run took the error path
  // Keys and buttons still down: what a script pressed and never released.
  std::vector<std::string> keysDown;  // key names, "键码 N" for a key without one
  bool leftButtonDown = false;
  bool rightButtonDown = false;
  bool programEnded = false;  // the program ended its own process, `ownProcess`
  std::string ownProcess;
  bool startUnregistered = false;       // the start hotkey could not be registered: the run never starts
  std::string unregisteredStart;        // its text, which may be empty
  std::string limitNote;                // which limit stopped the run, when and where; or empty
  std::optional<RunStanding> standing;  // where the run stood when time or a limit ended it
  uint64_t calls = 0, steps = 0;
  uint64_t stoppedAtMs = 0;  // virtual time
};

// Reads the end state of a run of `result` on `desktop`, with the host's
// last error, the limits it ran under and the calls it made. Leaves the log
// as it was.
SimEndState ReadSimEndState(SimDesktop& desktop, const RunContext::RunErrorReport& error, const SimResult& result,
                            const SimOptions& options, uint64_t calls);

// The end state as "运行结束时：" and its lines, then the notes.
std::string SimTextReport(const SimEndState& end);
// The end state as one JSON line: {"end":{...}}.
std::string SimJsonReport(const SimEndState& end);

// One call of the log as a line, to `line` (which it replaces): its virtual
// time, name, arguments and result; as text or as a JSON line.
void SimCallLine(const SimCall& call, bool json, std::string& line);
// The same, with the JSON members of the call's line (SimLineLabels::Json)
// in the JSON line.
void SimCallLine(const SimCall& call, bool json, std::string& line, const std::string& lineJson);
// One line passed, as a line of the line log (--lines), to `line`.
void SimPassLine(const SimPass& pass, bool json, SimLineLabels& labels, std::string& line);

}  // namespace tamblo
