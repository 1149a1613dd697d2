/*
 * Collects a simulated run while it happens and then writes it as one HTML page. The constructor
 * takes the picture at the start, OnCall and OnPass add to bounded lists during the run, and Page
 * turns those lists and the end state into two SVG drawings, a line log and a short script. Calls
 * and passes have to arrive in time order: OnCall detects a move by comparing the cursor with
 * where the call before left it, and Page reads waits from the gaps between neighbouring passes.
 * Past a bound only a counter grows, which Page reports.
 */
#include "sim_html.h"

#include <algorithm>
#include <cstdio>

#include "tools/input/encoding.h"
#include "tools/os/tool_error.h"

namespace tamblo {

// Goes byte by byte, which suits UTF-8 because the bytes of a multi-byte character are all 0x80 or
// above and match none of the cases. An ampersand is replaced in the same pass as the rest, so the
// references written here are not escaped again. With both quotes replaced, the result fits a
// quoted attribute as well as element text.
std::string HtmlEscaped(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

namespace {

// Milliseconds as seconds with three decimals, so no millisecond is rounded away: 1500 gives
// "1.500".
std::string Seconds(uint64_t ms) {
  char buffer[32];
  snprintf(buffer, sizeof buffer, "%.3f", static_cast<double>(ms) / 1000.0);
  return buffer;
}

// The lowest byte is red and the third is blue, the reverse of CSS order, so 0x112233 becomes
// "#332211".
std::string Css(uint32_t colourref) {
  char buffer[16];
  snprintf(buffer, sizeof buffer, "#%02x%02x%02x", colourref & 0xFF, (colourref >> 8) & 0xFF, (colourref >> 16) & 0xFF);
  return buffer;
}

std::string N(long long v) { return std::to_string(v); }

}  // namespace

// The order of areas_ is the drawing order, and SVG paints later shapes over earlier ones: first
// the paint present at the start, then the windows, then what appears during the run.
SimHtmlRecorder::SimHtmlRecorder(SimDesktop& desktop, const SimOptions& options, SimLineLabels& labels)
    : desktop_(desktop), labels_(labels) {
  screen_ = desktop.PrimaryScreenSize();
  start_ = last_ = desktop.Cursor();
  for (const SimOptions::Paint& p : options.paints) areas_.push_back({p.rect, std::string(), p.colour, 0, false});
  for (const SimWindow& w : desktop.Windows()) {
    if (w.handle != SimDesktop::kHostWindow) areas_.push_back({w.rect, GbkToUtf8(w.title), 0, 0, true});
  }
  // Other kinds of change add no area, so the picture gathers what appears over the run instead of
  // showing one moment.
  for (const SimOptions::Change& c : options.changes) {
    if (c.kind == SimOptions::Change::Paint) areas_.push_back({c.rect, std::string(), c.colour, c.at, false});
    if (c.kind == SimOptions::Change::WindowAppears) areas_.push_back({c.rect, GbkToUtf8(c.text), 0, c.at, true});
  }
}

// Makes at most one step of a call. A kind still 0 at the end means the call neither pressed
// anything nor moved the cursor.
void SimHtmlRecorder::OnCall(const SimCall& call) {
  char kind = 0;
  const ScreenPoint at = desktop_.Cursor();
  if (call.name == "mouse_event") {
    // atoi stops at the first comma, so this is the first argument. Bits 0x0002 and 0x0008 are the
    // button-down flags of mouse_event; a release sets neither and counts only if the cursor also
    // moved.
    const int flags = atoi(call.args.c_str());
    kind = flags & 0x0002 ? 'l' : flags & 0x0008 ? 'r' : 0;
  } else if (call.name == "keybd_event") {
    // Finds the second separator, so that the third argument follows it. In "65, 0, 2, 0" it is at
    // index 5 and atoi reads the 2, the key-up flag, so a release makes no step. Without a
    // separator the inner npos plus 2 wraps to 1 and the outer search finds nothing either.
    const size_t flags = call.args.find(", ", call.args.find(", ") + 2);
    if (flags != std::string::npos && (atoi(call.args.c_str() + flags + 2) & 2) == 0) kind = 'k';
  }
  // A press takes precedence, so a call that both moves and clicks is one step, a click.
  if (!kind && (at.x != last_.x || at.y != last_.y)) kind = 'm';
  // Updated before the returns below, so the next comparison is right even when this call leaves
  // no step.
  last_ = at;
  if (!kind) return;
  if (steps_.size() >= kMaxSteps) {
    ++stepsLeftOut_;
    return;
  }
  steps_.push_back({call.time, at.x, at.y, kind, call.line, GbkToUtf8(call.Text())});
}

// Keeps the first kMaxPasses passes, so the list is an unbroken beginning of the run and
// neighbours in it really followed each other.
void SimHtmlRecorder::OnPass(const SimPass& pass) {
  if (passes_.size() >= kMaxPasses) {
    ++passesLeftOut_;
    return;
  }
  passes_.push_back(pass);
}

std::string SimHtmlRecorder::Page(const std::string& title, const SimEndState& end) const {
  // At least 1 each, because w is a divisor below and an SVG viewBox of zero size draws nothing.
  const int32_t w = std::max(screen_.x, 1), h = std::max(screen_.y, 1);
  // A 1280x1024 screen gives 6.4, hence a step circle of radius 10 after 10.24 is truncated.
  const double unit = std::max(w, h) / 200.0;  // marker size, in screen pixels
  std::string out;
  out += "<!doctype html>\n<html lang=\"zh\">\n<head>\n<meta charset=\"utf-8\">\n<title>";
  out += HtmlEscaped(title) + U8(u8" 的运行</title>\n");
  // The class names are those the markup below writes. The step classes l, r and k are the values
  // of Step::kind, and sel is set by the script at the end.
  out +=
      "<style>\n"
      "body{font:14px sans-serif;margin:16px;color:#222}\n"
      ".main{display:flex;gap:16px;align-items:flex-start}\n"
      ".left{flex:0 0 820px}\n"
      "#screen{background:#f4f4f4;border:1px solid #888}\n"
      ".win{fill:#dde6f3;stroke:#4a6da7}\n"
      ".wintitle{fill:#1c355e}\n"
      ".path{fill:none;stroke:#d22;stroke-linejoin:round}\n"
      ".step circle{fill:#fff;stroke:#d22}\n"
      ".step.l circle,.step.r circle{fill:#d22}\n"
      ".step.k circle{fill:#2a7;stroke:#175}\n"
      ".step text{fill:#000;text-anchor:middle;dominant-baseline:central}\n"
      ".step.sel circle{stroke:#00f}\n"
      "#detail{margin-top:8px;padding:8px;border:1px solid #ccc;min-height:3em;white-space:pre-wrap}\n"
      ".lines{flex:1;max-height:90vh;overflow:auto;font:12px monospace;margin:0;padding-left:3em}\n"
      ".note{color:#a40}\n"
      "</style>\n</head>\n<body>\n";
  out += "<h1>" + HtmlEscaped(title) + U8(u8" 的运行</h1>\n");
  out += "<p id=\"summary\">" + U8(u8"屏幕 ") + N(w) + U8(u8"×") + N(h) + U8(u8"，虚拟时间 ") +
         Seconds(end.stoppedAtMs) + U8(u8" 秒，") + N(static_cast<long long>(steps_.size() + stepsLeftOut_)) +
         U8(u8" 个步骤，光标停在 (") + N(end.cursor.x) + ", " + N(end.cursor.y) + ")</p>\n";
  if (stepsLeftOut_ || passesLeftOut_) {
    out += "<p class=\"note\" id=\"left-out\">" + U8(u8"运行太长，页面只画出前 ") + N(kMaxSteps) +
           U8(u8" 个步骤和前 ") + N(kMaxPasses) + U8(u8" 次经过的行：还有 ") +
           N(static_cast<long long>(stepsLeftOut_)) + U8(u8" 个步骤、") + N(static_cast<long long>(passesLeftOut_)) +
           U8(u8" 次经过的行没有画出。") + "</p>\n";
  }
  if (end.error) out += "<p class=\"note\">" + HtmlEscaped(U8(u8"静默中止：") + *end.error) + "</p>\n";
  if (end.standing) out += "<p class=\"note\">" + HtmlEscaped(end.standing->text) + "</p>\n";

  out += "<div class=\"main\">\n<div class=\"left\">\n";
  // The same proportions as the viewBox, so the drawing fills its box: 1280x1024 is shown as
  // 800x640.
  const int shownHeight = static_cast<int>(800.0 * h / w);
  out += "<svg id=\"screen\" xmlns=\"http://www.w3.org/2000/svg\" width=\"800\" height=\"" + N(shownHeight) +
         "\" viewBox=\"0 0 " + N(w) + " " + N(h) + "\">\n";
  for (const Area& a : areas_) {
    // Cuts the area to the screen: on a width of 1280, edges 1200 and 1400 give x 1200 and width
    // 80. An area wholly outside shrinks to nothing, and the max with 0 below keeps reversed edges
    // from giving a negative width, which SVG does not allow.
    const int32_t left = std::clamp(a.rect.left, 0, w), top = std::clamp(a.rect.top, 0, h);
    const int32_t right = std::clamp(a.rect.right, 0, w), bottom = std::clamp(a.rect.bottom, 0, h);
    const std::string box = "x=\"" + N(left) + "\" y=\"" + N(top) + "\" width=\"" + N(std::max(0, right - left)) +
                            "\" height=\"" + N(std::max(0, bottom - top)) + "\"";
    const std::string when = a.at ? U8(u8"（") + Seconds(a.at) + U8(u8" 秒时出现）") : std::string();
    if (a.window) {
      // The 1 added to the stroke keeps it visible on a small screen, where unit / 3 alone would
      // truncate to 0.
      out += "<g class=\"window\"><rect class=\"win\" " + box + " stroke-width=\"" +
             N(static_cast<long long>(unit / 3 + 1)) + "\"><title>" +
             HtmlEscaped(U8(u8"窗口“") + a.label + U8(u8"”") + when) + "</title></rect>";
      out += "<text class=\"wintitle\" x=\"" + N(left + static_cast<int32_t>(unit)) + "\" y=\"" +
             N(top + static_cast<int32_t>(unit * 3)) + "\" font-size=\"" + N(static_cast<long long>(unit * 2.5)) +
             "\">" + HtmlEscaped(a.label) + "</text></g>\n";
    } else {
      out += "<rect class=\"paint\" " + box + " fill=\"" + Css(a.colour) + "\"><title>" +
             HtmlEscaped(U8(u8"涂成 ") + Css(a.colour) + when) + "</title></rect>\n";
    }
  }
  // Begins at the cursor's place before the run, so the first move has a line leading to it.
  if (!steps_.empty()) {
    out += "<polyline class=\"path\" stroke-width=\"" + N(static_cast<long long>(unit / 2 + 1)) + "\" points=\"" +
           N(start_.x) + "," + N(start_.y);
    for (const Step& s : steps_) out += " " + N(s.x) + "," + N(s.y);
    out += "\"/>\n";
  }
  for (size_t i = 0; i < steps_.size(); ++i) {
    const Step& s = steps_[i];
    const char8_t* what = s.kind == 'm'   ? u8"移动"
                          : s.kind == 'l' ? u8"按下左键"
                          : s.kind == 'r' ? u8"按下右键"
                                          : u8"按键";
    const std::string label = labels_.Text(s.line);
    // The same text serves the tooltip and the detail box, whose pre-wrap style keeps these line
    // breaks.
    const std::string tip =
        N(static_cast<long long>(i + 1)) + "  " + Seconds(s.time) + " s  " + U8(what) + "\n" + label + "\n" + s.call;
    // data-n counts from 1, like the number drawn in the circle, and is what the script looks up
    // for an address with #step=N.
    out += "<g class=\"step " + std::string(1, s.kind) + "\" data-n=\"" + N(static_cast<long long>(i + 1)) +
           "\" data-detail=\"" + HtmlEscaped(tip) + "\"><circle cx=\"" + N(s.x) + "\" cy=\"" + N(s.y) + "\" r=\"" +
           N(static_cast<long long>(unit * 1.6)) + "\" stroke-width=\"" + N(static_cast<long long>(unit / 3 + 1)) +
           "\"/><text x=\"" + N(s.x) + "\" y=\"" + N(s.y) + "\" font-size=\"" + N(static_cast<long long>(unit * 1.8)) +
           "\">" + N(static_cast<long long>(i + 1)) + "</text><title>" + HtmlEscaped(tip) + "</title></g>\n";
  }
  out += "</svg>\n";

  // The timeline: the lines passed (one row per file line of the run, as
  // ticks), the waits between passes of a delay line, and the key presses.
  // To the run's last pass or step; to the end when a limit stopped it
  // while it waited.
  uint64_t span = 1;
  // Span starts at 1 and is only raised, so xOf never divides by zero, even when everything
  // happened at time 0.
  if (!passes_.empty()) span = std::max(span, passes_.back().time);
  if (!steps_.empty()) span = std::max(span, steps_.back().time);
  if (end.standing || passesLeftOut_) span = std::max(span, end.stoppedAtMs);
  out += "<h2>" + U8(u8"时间线") +
         "</h2>\n<svg id=\"timeline\" xmlns=\"http://www.w3.org/2000/svg\" width=\"800\" height=\"90\">\n";
  out += "<text x=\"0\" y=\"14\" font-size=\"12\">" + U8(u8"行") + "</text><text x=\"0\" y=\"44\" font-size=\"12\">" +
         U8(u8"等") + "</text><text x=\"0\" y=\"74\" font-size=\"12\">" + U8(u8"键") + "</text>\n";
  // Time 0 lands at x 20, right of the row names, and span at 790. With a span of 10000, time 2500
  // lands at 212.5.
  auto xOf = [&](uint64_t t) { return 20.0 + 770.0 * static_cast<double>(t) / static_cast<double>(span); };
  char number[64];
  for (size_t i = 0; i < passes_.size(); ++i) {
    const SimPass& p = passes_[i];
    snprintf(number, sizeof number, "%.1f", xOf(p.time));
    out += "<line class=\"tick\" x1=\"" + std::string(number) + "\" x2=\"" + number +
           "\" y1=\"4\" y2=\"20\" stroke=\"#456\"><title>" +
           HtmlEscaped(Seconds(p.time) + " s  " + labels_.Text(p.line)) + "</title></line>\n";
    const bool last = i + 1 == passes_.size();
    // A wait lasts until the next pass. After the last one it lasts until the stop if the run was
    // standing on a line, and otherwise has no length.
    const uint64_t next = !last ? passes_[i + 1].time : end.standing ? end.stoppedAtMs : p.time;
    // Gaps up to a 400th of the span, about two pixels, get no bar: with a span of 60000 a gap
    // must exceed 150 ms.
    if (next > p.time + span / 400) {
      // A buffer of its own, since number still holds the x shared by the tick and the bar.
      char to[64];
      snprintf(to, sizeof to, "%.1f", std::max(xOf(next) - xOf(p.time), 1.0));
      out += "<rect class=\"wait\" x=\"" + std::string(number) + "\" y=\"32\" width=\"" + to +
             "\" height=\"16\" fill=\"#fc6\"><title>" +
             HtmlEscaped(Seconds(p.time) + "–" + Seconds(next) + " s  " + labels_.Text(p.line)) + "</title></rect>\n";
    }
  }
  for (const Step& s : steps_) {
    if (s.kind != 'k' && s.kind != 'l' && s.kind != 'r') continue;
    snprintf(number, sizeof number, "%.1f", xOf(s.time));
    out += "<circle class=\"press\" cx=\"" + std::string(number) + "\" cy=\"70\" r=\"4\" fill=\"" +
           (s.kind == 'k' ? "#2a7" : "#d22") + "\"><title>" + HtmlEscaped(Seconds(s.time) + " s  " + s.call) +
           "</title></circle>\n";
  }
  out +=
      "</svg>\n<div id=\"detail\">" + U8(u8"把鼠标放在一个步骤上或点它，这里显示它的行和调用。") + "</div>\n</div>\n";

  out += "<ol class=\"lines\" id=\"line-log\">\n";
  for (const SimPass& p : passes_)
    out += "<li>" + HtmlEscaped(Seconds(p.time) + " s  " + labels_.Text(p.line)) + "</li>\n";
  if (passesLeftOut_)
    out += "<li class=\"note\">" + U8(u8"…还有 ") + N(static_cast<long long>(passesLeftOut_)) + U8(u8" 次没有列出") +
           "</li>\n";
  out += "</ol>\n</div>\n";
  // The browser has already decoded the references in data-detail, and textContent shows the
  // result as plain text, so markup in a call is displayed and not interpreted. The pattern admits
  // digits only, which keeps the selector well formed; a number with no drawn step finds nothing
  // and is ignored.
  out +=
      "<script>\n"
      "const detail = document.getElementById('detail');\n"
      "for (const g of document.querySelectorAll('.step')) {\n"
      "  const show = () => {\n"
      "    for (const s of document.querySelectorAll('.step.sel')) s.classList.remove('sel');\n"
      "    g.classList.add('sel');\n"
      "    detail.textContent = g.dataset.detail;\n"
      "  };\n"
      "  g.addEventListener('mouseenter', show);\n"
      "  g.addEventListener('click', show);\n"
      "}\n"
      "// #step=N in the address shows step N at once.\n"
      "const wanted = location.hash.match(/^#step=(\\d+)$/);\n"
      "const first = wanted && document.querySelector('.step[data-n=\"' + wanted[1] + '\"]');\n"
      "if (first) first.dispatchEvent(new Event('click'));\n"
      "</script>\n</body>\n</html>\n";
  return out;
}

}  // namespace tamblo
