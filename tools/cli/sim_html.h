// `tamblo sim --html OUT`: one self-contained page (no network) that draws
// a run: the screen to scale with the scenario's windows and painted areas,
// the cursor's path with numbered steps, clicks and presses marked, each
// step labelled with its line; a timeline of lines, keys and waits; and the
// line log beside it. Hovering or clicking a step shows its line and call.
// A run of any length makes a page of bounded size: the steps, passes and
// timeline marks beyond a bound are counted, not drawn, and the page says so.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/sim/sim_desktop.h"
#include "sim_lines.h"
#include "sim_options.h"
#include "sim_report.h"

namespace tamblo {

class SimHtmlRecorder {
 public:
  static constexpr size_t kMaxSteps = 2000;
  static constexpr size_t kMaxPasses = 3000;

  // Reads the screen, the windows and the painted areas the run begins with
  // from `desktop` and `options`.
  SimHtmlRecorder(SimDesktop& desktop, const SimOptions& options, SimLineLabels& labels);
  // Each call, when it is complete (the log sink): the desktop then shows
  // what the call did.
  void OnCall(const SimCall& call);
  void OnPass(const SimPass& pass);
  // The page, with the run's end.
  std::string Page(const std::string& title, const SimEndState& end) const;

 private:
  struct Step {
    uint64_t time;
    int32_t x, y;
    char kind;  // 'm' move, 'l'/'r' left/right button down, 'k' a key down
    SimLine line;
    std::string call;  // UTF-8
  };
  struct Area {
    ScreenRect rect;
    std::string label;  // UTF-8; a window's title, empty for paint
    uint32_t colour;    // paint: 0xBBGGRR
    uint64_t at;        // when it appears
    bool window;
  };
  SimDesktop& desktop_;
  SimLineLabels& labels_;
  ScreenPoint screen_;
  ScreenPoint start_;
  std::vector<Area> areas_;
  std::vector<Step> steps_;
  uint64_t stepsLeftOut_ = 0;
  std::vector<SimPass> passes_;
  uint64_t passesLeftOut_ = 0;
  ScreenPoint last_;
};

// `text` with & < > " ' written as character references.
std::string HtmlEscaped(const std::string& text);

}  // namespace tamblo
