// Scenarios a script carries beside it, and the checks of what must hold
// after each: a file NAME.test.toml beside the script NAME.txt, holding
// [[scenario]] tables. Each has a `name`, its set-up under the names of
// `tamblo sim`'s options without their dashes (window-at = "5:记事本",
// time = 3, clipboard-held = true; a list for an option given more than
// once) and an [scenario.expect] table of what must hold. A file is read
// whole before anything runs: a mistake in it refuses all of it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/os/tool_error.h"

namespace tamblo {

// One expectation, as written, and the line of the scenario file it is on.
struct Expectation {
  enum Kind {
    Ends,          // "normally", "error" or "time"
    Reached,       // a file line was passed (by `by` seconds, when given)
    NeverReached,  // a file line was never passed
    Cursor,        // the cursor ends at a point
    CursorIn,      // ... or in a rectangle (right and bottom included)
    Clipboard,     // the clipboard ends holding a text
    WindowClosed,  // no window has this title at the end
    WindowHidden,  // every window of this title is hidden at the end
    Deleted,       // the path went to the recycle bin or was deleted
    Released,      // no key or mouse button is left held
    Call,          // a call was made ("name(args)" or its beginning), by `by`
    NoCall,        // no call begins so
  } kind;
  std::string key;   // as written, e.g. "cursor-in"
  std::string text;  // the value as a text (UTF-8): the way to end, the title, the call...
  int line = 0;      // Reached/NeverReached: the file line
  int32_t numbers[4] = {0, 0, 0, 0};
  std::optional<double> by;  // seconds
  int fileLine = 0;          // where it is written
};

struct ScriptScenario {
  std::string name;
  int fileLine = 0;
  std::vector<std::string> simArgs;  // `tamblo sim` arguments after the script, in the order written
  std::vector<Expectation> expect;
};

// Reads a scenario file (UTF-8). Throws ToolError naming the file, the line
// and what was expected, for a file toml cannot read, an unknown key, a
// value of the wrong type, an option `tamblo sim` refuses, a line, time or
// rectangle out of range. `scriptLines` bounds the line numbers.
std::vector<ScriptScenario> ReadScenarioFile(const std::string& path, const std::string& script, int scriptLines);
// The same for the text of a scenario file (a reference example's
// expectations, say), `name` standing for the file in messages.
std::vector<ScriptScenario> ParseScenarios(const std::string& text, const std::string& name, const std::string& script,
                                           int scriptLines);

struct ScenarioOutcome {
  bool passed = true;
  // One entry per failed expectation: what was expected (with its line in
  // the scenario file), what the run did instead, and the script line
  // responsible. UTF-8.
  std::vector<std::string> failures;
};

// Runs one scenario of `script` on the simulated desktop and checks its
// expectations. Throws ToolError when the script cannot be read.
ScenarioOutcome RunScenario(const std::string& script, const ScriptScenario& scenario, const std::string& scenarioFile);

}  // namespace tamblo
