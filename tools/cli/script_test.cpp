/*
 * Reads test scenarios from TOML, runs a script under them on a simulated desktop and words what
 * did not come out as expected. FileReader turns a [[scenario]] table into simulator arguments and
 * a list of expectations, refusing mistakes with their document line. RunScenario parses those
 * arguments, notes calls and line passes while the run goes on, then holds the expectations
 * against the notes and the end state. An expectation's index ties it to its notes. A malformed
 * file or option throws ToolError; an unmet expectation becomes a failure in the outcome.
 */
#include "script_test.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include <toml++/toml.h>

#include "host/sim_session.h"
#include "platform/sim/sim_desktop.h"
#include "run_standing.h"
#include "sim_lines.h"
#include "sim_options.h"
#include "sim_report.h"
#include "sim_scenario.h"
#include "tools/input/encoding.h"

namespace tamblo {

namespace {

// The refusal in Seconds spells this bound out, so the two change together. At 1000 ms a second it
// comes to 10,000,000,000, past 32 bits but far inside the 64-bit times compared later.
constexpr double kMaxSeconds = 10'000'000;

// ---- reading ----

class FileReader {
 public:
  FileReader(const std::string& path, const std::string& script, int scriptLines)
      : path_(path), script_(script), scriptLines_(scriptLines) {}

  // Throws, so code after a call may count on the test having held; OptionValue ends in one
  // instead of a return.
  [[noreturn]] void Refuse(int line, const std::string& what) const {
    throw ToolError(path_ + U8(u8" 第 ") + std::to_string(line) + U8(u8" 行：") + what);
  }
  static int LineOf(const toml::node& node) { return static_cast<int>(node.source().begin.line); }

  // Walks the top level, where `scenario` is the one key accepted, and stops at the first mistake.
  std::vector<ScriptScenario> Read(const toml::table& root) const {
    std::vector<ScriptScenario> scenarios;
    for (auto&& [key, value] : root) {
      if (key.str() != "scenario")
        Refuse(static_cast<int>(key.source().begin.line),
               U8(u8"不认识的键 ") + std::string(key.str()) + U8(u8"；文件里只写 [[scenario]] 表"));
      // [[scenario]] parses as an array of tables. A single [scenario] is a plain table and is
      // refused here.
      const toml::array* list = value.as_array();
      if (!list) Refuse(LineOf(value), U8(u8"scenario 要写成 [[scenario]] 表"));
      for (const toml::node& item : *list) {
        const toml::table* table = item.as_table();
        if (!table) Refuse(LineOf(item), U8(u8"scenario 要写成 [[scenario]] 表"));
        scenarios.push_back(ReadScenario(*table));
      }
    }
    if (scenarios.empty()) Refuse(1, U8(u8"没有 [[scenario]]"));
    return scenarios;
  }

 private:
  // Sets name and expect aside and takes the other keys as simulator options. These are collected
  // with their positions, tried out, sorted back into document order and flattened into simArgs.
  ScriptScenario ReadScenario(const toml::table& table) const {
    ScriptScenario s;
    s.fileLine = LineOf(table);
    struct Option {
      int line, column;
      std::string name;
      std::vector<std::string> values;  // empty: a flag
      std::vector<int> valueLines;      // the line of each value (an array's items may be on lines of their own)
    };
    std::vector<Option> options;
    bool named = false;
    // A toml table is walked in key order, not in the order written, which is why positions are
    // kept for the sort below.
    for (auto&& [keyNode, value] : table) {
      const std::string key(keyNode.str());
      const int line = static_cast<int>(keyNode.source().begin.line);
      if (key == "name") {
        const auto name = value.value<std::string>();
        if (!value.is_string() || !name || name->empty()) Refuse(line, U8(u8"name 要一个不空的字符串"));
        s.name = *name;
        named = true;
        continue;
      }
      if (key == "expect") {
        const toml::table* expect = value.as_table();
        if (!expect) Refuse(line, U8(u8"expect 要写成 [scenario.expect] 表"));
        ReadExpect(*expect, s.expect);
        continue;
      }
      const std::string option = "--" + key;
      const SimOptionKind kind = SimOptionKindOf(option);
      // Options that shape the simulator's output are refused like unknown ones, since a scenario
      // reports through its expectations.
      if (kind == SimOptionKind::Unknown || key == "json" || key == "lines" || key == "clock")
        Refuse(line,
               U8(u8"不认识的键 ") + key +
                   U8(u8"；[[scenario]] 里写 name、[scenario.expect] 和 tamblo sim 的选项（不带 --，输出的选项除外）"));
      Option o{line, static_cast<int>(keyNode.source().begin.column), option, {}, {}};
      if (kind == SimOptionKind::Flag) {
        if (!value.is_boolean()) Refuse(line, key + U8(u8" 要 true 或 false"));
        // A flag set to false is the same as one left out.
        if (!value.value<bool>().value_or(false)) continue;
      } else if (const toml::array* list = value.as_array()) {
        for (const toml::node& item : *list) {
          o.values.push_back(OptionValue(key, item));
          o.valueLines.push_back(LineOf(item));
        }
        // Likewise an empty array: kept, it would have no values and Args would write it as a
        // flag.
        if (o.values.empty()) continue;
      } else {
        o.values.push_back(OptionValue(key, value));
        o.valueLines.push_back(line);
      }
      // Each value alone, so that a refusal names its own line.
      const std::vector<std::string> one = Args(o);
      // Args gives one word for a flag and name-value pairs otherwise. For key = ["2:F2", "5:F3"]
      // the words are --key 2:F2 --key 5:F3, so i = 2 is the second value, whose line is
      // valueLines[1].
      for (size_t i = 0; i < one.size(); i += o.values.empty() ? 1 : 2) {
        std::vector<std::string> args{script_, one[i]};
        if (!o.values.empty()) args.push_back(one[i + 1]);
        // Thrown away: this parse is for its refusal alone. A clash between two options does not
        // show when they are tried one by one; it comes out when RunScenario parses the whole
        // list.
        SimOptions scratch;
        const SimParse parse = ParseSimOptions(args, scratch);
        if (parse.outcome != SimParse::Run) Refuse(o.values.empty() ? line : o.valueLines[i / 2], parse.message);
      }
      options.push_back(std::move(o));
    }
    if (!named) Refuse(s.fileLine, U8(u8"每个 [[scenario]] 要有 name"));
    // In the order written: --cwd applies to the files after it, --screen
    // to the cursor after it.
    std::stable_sort(options.begin(), options.end(), [](const Option& a, const Option& b) {
      // The column decides between keys on one line, as in an inline table.
      return a.line != b.line ? a.line < b.line : a.column < b.column;
    });
    for (const Option& o : options) {
      for (std::string& a : Args(o)) s.simArgs.push_back(std::move(a));
    }
    return s;
  }

  // The parameter is `auto` because Option is local to ReadScenario and cannot be named here.
  static std::vector<std::string> Args(const auto& o) {
    std::vector<std::string> args;
    if (o.values.empty()) args.push_back(o.name);
    for (const std::string& v : o.values) {
      args.push_back(o.name);
      args.push_back(v);
    }
    return args;
  }

  std::string OptionValue(const std::string& key, const toml::node& node) const {
    // value_exact does not convert between types, so a number keeps its kind and a boolean or a
    // date falls through to the refusal.
    if (const auto text = node.value_exact<std::string>()) return *text;
    if (const auto i = node.value_exact<int64_t>()) return std::to_string(*i);
    if (const auto d = node.value_exact<double>()) return Number(*d);
    Refuse(LineOf(node), key + U8(u8" 要一个字符串或数（可以是它们的数组）"));
  }

  // to_chars writes the shortest text that reads back as the same double, whatever the locale: 0.1
  // stays "0.1".
  static std::string Number(double d) {
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, d);
    return std::string(buffer, r.ptr);
  }

  double Seconds(const toml::node& node, const std::string& key) const {
    const std::optional<double> v = node.value<double>();
    // Whole numbers and fractions are both taken, 0 and the bound included; NaN and infinities
    // fail isfinite.
    if (!v || !(node.is_integer() || node.is_floating_point()) || !std::isfinite(*v) || *v < 0 || *v > kMaxSeconds)
      Refuse(LineOf(node), key + U8(u8" 要 0..10000000 的秒数"));
    return *v;
  }

  int ScriptLine(const toml::node& node, const std::string& key) const {
    const std::optional<int64_t> v = node.value_exact<int64_t>();
    // A fraction such as 3.0 is refused, as value_exact wants an integer. The result is at least
    // 1, which lets ReadExpect use 0 for a line not given.
    if (!v || *v < 1 || *v > scriptLines_)
      Refuse(LineOf(node), key + U8(u8" 要脚本的行号 1..") + std::to_string(scriptLines_));
    return static_cast<int>(*v);
  }

  std::string Text(const toml::node& node, const std::string& key) const {
    const auto v = node.value_exact<std::string>();
    if (!v) Refuse(LineOf(node), key + U8(u8" 要一个字符串"));
    return *v;
  }

  // "X,Y" or [X, Y]; "L,T,R,B" or [L, T, R, B].
  void Numbers(const toml::node& node, const std::string& key, int count, int32_t* out) const {
    // A part that is no integer is stored as INT64_MAX, outside the 32-bit range, so the one range
    // check below refuses it: "10,x" becomes 10 and INT64_MAX.
    std::vector<int64_t> values;
    if (const toml::array* list = node.as_array()) {
      for (const toml::node& item : *list) {
        const auto v = item.value_exact<int64_t>();
        if (!v)
          values.push_back(INT64_MAX);
        else
          values.push_back(*v);
      }
    } else if (const auto text = node.value_exact<std::string>()) {
      // Every comma starts a part, the last too: "1,2," is three parts, the
      // last empty, and so refused (a stream split would drop it).
      const std::string_view all(*text);
      for (size_t from = 0;;) {
        const size_t comma = all.find(',', from);
        const std::string_view part = all.substr(from, comma == std::string_view::npos ? all.npos : comma - from);
        int64_t v = INT64_MAX;
        const auto r = std::from_chars(part.data(), part.data() + part.size(), v);
        // The whole part must be used up, so "5a" fails. from_chars skips no leading blanks
        // either, which refuses "1, 2".
        if (r.ec != std::errc() || r.ptr != part.data() + part.size()) v = INT64_MAX;
        values.push_back(v);
        if (comma == std::string_view::npos) break;
        from = comma + 1;
      }
    }
    const char8_t* form = count == 2 ? u8" 要 \"X,Y\" 或 [X, Y]，每个是 32 位整数"
                                     : u8" 要 \"L,T,R,B\" 或 [L, T, R, B]，每个是 32 位整数，L ≤ R，T ≤ B";
    // A node that is neither list nor string leaves `values` empty and is refused here. The count
    // must be settled before values[i] is read.
    if (static_cast<int>(values.size()) != count) Refuse(LineOf(node), key + U8(form));
    for (int i = 0; i < count; ++i) {
      if (values[i] < INT32_MIN || values[i] > INT32_MAX) Refuse(LineOf(node), key + U8(form));
      out[i] = static_cast<int32_t>(values[i]);
    }
    // Equal edges are allowed: they make an area one point wide or high.
    if (count == 4 && (out[0] > out[2] || out[1] > out[3])) Refuse(LineOf(node), key + U8(form));
  }

  // A list, or one item standing for a list of one.
  template <typename F>
  void Each(const toml::node& value, F f) const {
    // An empty list calls `f` no times, so it adds no expectation.
    if (const toml::array* list = value.as_array()) {
      for (const toml::node& item : *list) f(item);
    } else {
      f(value);
    }
  }

  // Appends an expectation for each claim. A list yields one per item, so items fail separately
  // and under their own document lines.
  void ReadExpect(const toml::table& table, std::vector<Expectation>& out) const {
    for (auto&& [keyNode, value] : table) {
      const std::string key(keyNode.str());
      const int line = static_cast<int>(keyNode.source().begin.line);
      // The reference points into `out` and holds until the next add, so a caller fills its
      // expectation in before adding another.
      auto add = [&](Expectation::Kind kind, const toml::node& at) -> Expectation& {
        Expectation e{kind, key, {}, 0, {0, 0, 0, 0}, std::nullopt, LineOf(at)};
        out.push_back(std::move(e));
        return out.back();
      };
      if (key == "ends") {
        const std::string how = Text(value, key);
        if (how != "normally" && how != "error" && how != "time")
          Refuse(line, U8(u8"ends 要 \"normally\"（正常结束）、\"error\"（静默中止）或 \"time\"（被时间或上限停下）"));
        add(Expectation::Ends, value).text = how;
      } else if (key == "reached" || key == "never-reached") {
        Each(value, [&](const toml::node& item) {
          // The table form, with a time limit, is for `reached` alone. Under never-reached a table
          // goes to ScriptLine, which refuses it.
          if (const toml::table* t = item.as_table(); t && key == "reached") {
            Expectation& e = add(Expectation::Reached, item);
            for (auto&& [k, v] : *t) {
              if (k.str() == "line")
                e.line = ScriptLine(v, "line");
              else if (k.str() == "by")
                e.by = Seconds(v, "by");
              else
                Refuse(LineOf(v), U8(u8"不认识的键 ") + std::string(k.str()) + U8(u8"；这里写 line 和 by"));
            }
            // The line may stand before or after `by` in the table, so its absence shows only once
            // the keys have been walked.
            if (e.line == 0) Refuse(LineOf(item), U8(u8"reached 的表要有 line"));
          } else {
            add(key == "reached" ? Expectation::Reached : Expectation::NeverReached, item).line = ScriptLine(item, key);
          }
        });
      } else if (key == "cursor" || key == "cursor-in") {
        Expectation& e = add(key == "cursor" ? Expectation::Cursor : Expectation::CursorIn, value);
        Numbers(value, key, key == "cursor" ? 2 : 4, e.numbers);
      } else if (key == "clipboard") {
        add(Expectation::Clipboard, value).text = Text(value, key);
      } else if (key == "windows-closed" || key == "windows-hidden" || key == "deleted") {
        const Expectation::Kind kind = key == "deleted"          ? Expectation::Deleted
                                       : key == "windows-closed" ? Expectation::WindowClosed
                                                                 : Expectation::WindowHidden;
        Each(value, [&](const toml::node& item) { add(kind, item).text = Text(item, key); });
      } else if (key == "released") {
        // There is no opposite claim: false is refused rather than taken as no expectation.
        if (!value.is_boolean() || !value.value<bool>().value_or(false))
          Refuse(line, U8(u8"released 只写 true：运行结束时没有按着的键和鼠标键"));
        add(Expectation::Released, value);
      } else if (key == "calls" || key == "no-calls") {
        Each(value, [&](const toml::node& item) {
          if (const toml::table* t = item.as_table(); t && key == "calls") {
            Expectation& e = add(Expectation::Call, item);
            for (auto&& [k, v] : *t) {
              if (k.str() == "call")
                e.text = Text(v, "call");
              else if (k.str() == "by")
                e.by = Seconds(v, "by");
              else
                Refuse(LineOf(v), U8(u8"不认识的键 ") + std::string(k.str()) + U8(u8"；这里写 call 和 by"));
            }
            if (e.text.empty()) Refuse(LineOf(item), U8(u8"calls 的表要有 call"));
          } else {
            Expectation& e = add(key == "calls" ? Expectation::Call : Expectation::NoCall, item);
            e.text = Text(item, key);
            // Matching is by prefix, and an empty prefix would fit whatever was called.
            if (e.text.empty()) Refuse(LineOf(item), key + U8(u8" 要不空的字符串"));
          }
        });
      } else {
        Refuse(line, U8(u8"不认识的键 ") + key +
                         U8(u8"；[scenario.expect] 里写 ends、reached、never-reached、cursor、cursor-in、clipboard、"
                            u8"windows-closed、windows-hidden、deleted、released、calls、no-calls"));
      }
    }
  }

  // References, not copies: the path and script given to the constructor must outlive the reader.
  // ParseScenarios uses it as a temporary within one statement.
  const std::string& path_;
  const std::string& script_;
  int scriptLines_;
};

// ---- running and checking ----

std::string SecondsText(uint64_t ms) {
  // Cuts zeros, then a bare point: 1500 gives "1.5" and 0 gives "0".
  char buffer[32];
  snprintf(buffer, sizeof buffer, "%.3f", static_cast<double>(ms) / 1000.0);
  std::string t = buffer;
  while (t.back() == '0') t.pop_back();
  if (t.back() == '.') t.pop_back();
  return t;
}

// `set` tells whether it happened at all, since 0 is a real time.
struct Seen {
  bool set = false;
  uint64_t at = 0;
  SimLine line;
};

// What a run did that the expectations ask about, gathered as it goes:
// nothing of it grows with the length of the run but by the script's lines.
struct RunRecord {
  // Entry 0 goes unused. The list grows to the highest line passed, so a reader must compare with
  // its size first.
  std::vector<Seen> firstPass;  // by file line
  SimLine lastPass;
  // Keeps the first matching call: it is what `by` is measured against and what a no-calls failure
  // reports.
  std::vector<Seen> callSeen;  // by expectation
  Seen cursorMoved, clipboardSet;
  // The latest press of a key, kept after its release; whether it is still down is asked of the
  // desktop at the end.
  std::map<int, Seen> keyDown;  // by virtual-key code
  Seen leftDown, rightDown;
  std::map<size_t, Seen> mentioned;  // by expectation: the last call whose arguments hold its text
};

}  // namespace

// `name` is what messages call the text, so it need not be a file. TOML syntax errors are rethrown
// as ToolError, giving callers one kind to catch.
std::vector<ScriptScenario> ParseScenarios(const std::string& text, const std::string& name, const std::string& script,
                                           int scriptLines) {
  toml::table root;
  try {
    root = toml::parse(text, name);
  } catch (const toml::parse_error& e) {
    throw ToolError(name + U8(u8" 第 ") + std::to_string(e.source().begin.line) + U8(u8" 行：不是正确的 TOML：") +
                    std::string(e.description()));
  }
  return FileReader(name, script, scriptLines).Read(root);
}

std::vector<ScriptScenario> ReadScenarioFile(const std::string& path, const std::string& script, int scriptLines) {
  // Binary keeps the bytes as they are. An empty file gives an empty string, which is then refused
  // for having no scenario.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ToolError(path + U8(u8"：读不了"));
  std::stringstream text;
  text << in.rdbuf();
  return ParseScenarios(text.str(), path, script, scriptLines);
}

// Builds a new desktop and session for the call, so one scenario leaves nothing behind for the
// next. Throws when the options do not parse; expectations are judged only after the run has
// ended.
ScenarioOutcome RunScenario(const std::string& script, const ScriptScenario& scenario,
                            const std::string& scenarioFile) {
  std::vector<std::string> args{script};
  args.insert(args.end(), scenario.simArgs.begin(), scenario.simArgs.end());
  SimOptions options;
  const SimParse parse = ParseSimOptions(args, options);
  if (parse.outcome != SimParse::Run) throw ToolError(scenarioFile + U8(u8"：") + parse.message);
  SimDesktop desktop;
  SimScenario sim = BuildSimScenario(options, desktop);
  SimSession session(desktop, SimPackagedFile(script, options.encoding));
  SimLineLabels labels(session.GetHost().Package());

  RunRecord record;
  // Sized like scenario.expect, as is gbkTexts, so that one index serves the three.
  record.callSeen.resize(scenario.expect.size());
  std::vector<std::string> gbkTexts(scenario.expect.size());
  for (size_t i = 0; i < scenario.expect.size(); ++i) {
    size_t bad;
    // Call arguments are in code page 936, so the expected texts are converted once, before the
    // run. A text that cannot be converted is left empty and the sink passes over it.
    if (!Utf8ToGbk(scenario.expect[i].text, gbkTexts[i], bad)) gbkTexts[i].clear();
  }
  uint64_t calls = 0;
  std::string callText;
  // The sink holds references to locals of this function, so it must be taken off before they go.
  desktop.SetLogSink([&](const SimCall& call) {
    ++calls;
    const Seen now{true, call.time, call.line};
    if (call.name == "SetCursorPos" || call.name == "mouse_event") record.cursorMoved = now;
    if (call.name == "SetClipboardData" || call.name == "EmptyClipboard") record.clipboardSet = now;
    if (call.name == "keybd_event") {
      const int vk = atoi(call.args.c_str());
      // Finds the second ", ", behind which the flags stand. In "65, 30, 0" it is at 6 and the
      // flags are 0, a press. Bit 2 is KEYEVENTF_KEYUP, so "65, 30, 2" is a release and is not
      // noted.
      const size_t flags = call.args.find(", ", call.args.find(", ") + 2);
      if (flags != std::string::npos && (atoi(call.args.c_str() + flags + 2) & 2) == 0) record.keyDown[vk] = now;
    }
    if (call.name == "mouse_event") {
      // mouse_event has its flags first: 0x0002 is MOUSEEVENTF_LEFTDOWN and 0x0008
      // MOUSEEVENTF_RIGHTDOWN. One call may carry both.
      const int flags = atoi(call.args.c_str());
      if (flags & 0x0002) record.leftDown = now;
      if (flags & 0x0008) record.rightDown = now;
    }
    // Makes "name(args)" in a string kept between calls, so its storage is reused. An expected
    // text matches from the start: "keybd_event(65" fits whatever follows the 65, a further digit
    // included.
    callText.assign(call.name).append("(").append(call.args).append(")");
    for (size_t i = 0; i < scenario.expect.size(); ++i) {
      const Expectation& e = scenario.expect[i];
      const std::string& gbk = gbkTexts[i];
      if (gbk.empty()) continue;
      if ((e.kind == Expectation::Call || e.kind == Expectation::NoCall) && !record.callSeen[i].set &&
          callText.compare(0, gbk.size(), gbk) == 0)
        record.callSeen[i] = now;
      // Overwritten at each mention, so the last call naming the window or file is the one blamed.
      if ((e.kind == Expectation::WindowClosed || e.kind == Expectation::WindowHidden ||
           e.kind == Expectation::Deleted) &&
          call.args.find(gbk) != std::string::npos)
        record.mentioned[i] = now;
    }
  });
  sim.traceLines = true;
  sim.onPass = [&](const SimPass& pass) {
    const int line = SimLineLabels::FileLine(pass.line);
    // A pass without a file line cannot be asked about and would not index the list.
    if (line <= 0) return;
    if (static_cast<size_t>(line) >= record.firstPass.size()) record.firstPass.resize(static_cast<size_t>(line) + 1);
    // The first pass stays, for reached and never-reached; lastPass below moves on each time, for
    // the note on how the run ended.
    if (!record.firstPass[static_cast<size_t>(line)].set)
      record.firstPass[static_cast<size_t>(line)] = {true, pass.time, pass.line};
    record.lastPass = pass.line;
  };
  const SimResult result = session.Run(sim);
  // The notes are closed before the end state is read, so calls made from here on add nothing to
  // them.
  desktop.SetLogSink(nullptr);
  desktop.SetLogging(false);
  const SimEndState end = ReadSimEndState(desktop, session.GetHost().Context().lastError, result, options, calls);
  const std::optional<RunStanding> standing = DescribeStanding(result.standing, session.GetHost().Package());

  // Depth 0 marks a call made outside the script's lines, which has no line to show.
  auto by = [&](const SimLine& line) -> std::string {
    if (line.depth == 0) return U8(u8"程序自己");
    return labels.Text(line);
  };
  // The first cause that applies is told: an error, then a standing, then a limit. The standing's
  // sentence already names its line, so none is returned beside it.
  auto ended = [&]() -> std::pair<std::string, std::string> {  // how it ended, and the line responsible
    if (end.error) return {U8(u8"运行静默中止：") + *end.error, std::string()};
    if (standing) return {U8(u8"运行被时间或上限停下：") + standing->text, std::string()};
    if (result.reached != SimLimit::None) return {U8(u8"运行被上限停下：") + end.limitNote, by(record.lastPass)};
    return {U8(u8"运行正常结束"), record.lastPass.depth ? by(record.lastPass) : std::string()};
  };

  ScenarioOutcome outcome;
  // `instead` left empty means the expectation held; `line` may stay empty even on failure, when
  // nothing is to blame.
  for (size_t i = 0; i < scenario.expect.size(); ++i) {
    const Expectation& e = scenario.expect[i];
    std::string instead, line;
    switch (e.kind) {
      case Expectation::Ends: {
        const bool error = end.error.has_value();
        // An error goes before time, so a run counts as exactly one of error, time and normal.
        const bool time = !error && (standing.has_value() || result.reached != SimLimit::None);
        const bool ok = e.text == "error" ? error : e.text == "time" ? time : !error && !time;
        if (!ok) std::tie(instead, line) = ended();
        break;
      }
      case Expectation::Reached: {
        const size_t l = static_cast<size_t>(e.line);
        const bool seen = l < record.firstPass.size() && record.firstPass[l].set;
        if (!seen) {
          std::tie(instead, line) = ended();
          instead = U8(u8"这一行一次也没有执行；") + instead;
        } else if (e.by && record.firstPass[l].at > static_cast<uint64_t>(std::llround(*e.by * 1000))) {
          instead = U8(u8"第一次执行是在 ") + SecondsText(record.firstPass[l].at) + U8(u8" 秒");
          line = by(record.firstPass[l].line);
        }
        break;
      }
      case Expectation::NeverReached: {
        const size_t l = static_cast<size_t>(e.line);
        if (l < record.firstPass.size() && record.firstPass[l].set) {
          instead = U8(u8"它在 ") + SecondsText(record.firstPass[l].at) + U8(u8" 秒时执行了");
          line = by(record.firstPass[l].line);
        }
        break;
      }
      case Expectation::Cursor:
      case Expectation::CursorIn: {
        const ScreenPoint c = end.cursor;
        // The four edges of the area are inside it, so 0,0,10,10 holds for a cursor at 10,10.
        const bool ok = e.kind == Expectation::Cursor
                            ? c.x == e.numbers[0] && c.y == e.numbers[1]
                            : c.x >= e.numbers[0] && c.y >= e.numbers[1] && c.x <= e.numbers[2] && c.y <= e.numbers[3];
        if (!ok) {
          instead = U8(u8"光标停在 (") + std::to_string(c.x) + ", " + std::to_string(c.y) + ")";
          if (record.cursorMoved.set) line = by(record.cursorMoved.line);
        }
        break;
      }
      case Expectation::Clipboard:
        // The whole text must be equal; part of it is not enough.
        if (end.clipboard != e.text) {
          instead = U8(u8"剪贴板是“") + end.clipboard + U8(u8"”");
          if (record.clipboardSet.set) line = by(record.clipboardSet.line);
        }
        break;
      case Expectation::WindowClosed:
      case Expectation::WindowHidden: {
        bool ok = true;
        for (const SimWindow& w : desktop.Windows()) {
          // Titles are compared whole, and the host's own window is left out. With no window of
          // that title both claims hold; a hidden one satisfies windows-hidden but not
          // windows-closed.
          if (w.handle == SimDesktop::kHostWindow || GbkToUtf8(w.title) != e.text) continue;
          if (e.kind == Expectation::WindowClosed || w.visible) ok = false;
        }
        if (!ok) {
          instead = e.kind == Expectation::WindowClosed ? U8(u8"窗口还在") : U8(u8"窗口还看得见");
          if (record.mentioned.count(i)) line = by(record.mentioned[i].line);
        }
        break;
      }
      case Expectation::Deleted:
        // The text must equal an entry of the deleted list; the mention noted during the run
        // serves only to name a line.
        if (std::find(end.deleted.begin(), end.deleted.end(), e.text) == end.deleted.end()) {
          instead = U8(u8"没有删掉它");
          if (record.mentioned.count(i)) line = by(record.mentioned[i].line);
        }
        break;
      case Expectation::Released: {
        std::vector<std::string> held = end.keysDown;
        if (end.leftButtonDown) held.push_back(U8(u8"鼠标左键"));
        if (end.rightButtonDown) held.push_back(U8(u8"鼠标右键"));
        if (!held.empty()) {
          instead = U8(u8"仍按着");
          for (size_t k = 0; k < held.size(); ++k) instead += (k ? U8(u8"、") : U8(u8"：")) + held[k];
          // Blames the latest press among what is still held. With a key pressed at 200 and the
          // left button at 500, both down, the button's line is shown. On equal times the one
          // looked at later wins, so buttons go before keys.
          const Seen* last = nullptr;
          for (uint8_t vk : desktop.KeysDown()) {
            auto f = record.keyDown.find(vk);
            if (f != record.keyDown.end() && (!last || f->second.at >= last->at)) last = &f->second;
          }
          if (end.leftButtonDown && record.leftDown.set && (!last || record.leftDown.at >= last->at))
            last = &record.leftDown;
          if (end.rightButtonDown && record.rightDown.set && (!last || record.rightDown.at >= last->at))
            last = &record.rightDown;
          if (last) line = by(last->line);
        }
        break;
      }
      case Expectation::Call: {
        const Seen& s = record.callSeen[i];
        if (!s.set) {
          // No call has a line to show here, so the end of the run is told instead.
          std::tie(instead, line) = ended();
          instead = U8(u8"没有这样的调用；") + instead;
        } else if (e.by && s.at > static_cast<uint64_t>(std::llround(*e.by * 1000))) {
          instead = U8(u8"第一次是在 ") + SecondsText(s.at) + U8(u8" 秒");
          line = by(s.line);
        }
        break;
      }
      case Expectation::NoCall: {
        const Seen& s = record.callSeen[i];
        if (s.set) {
          instead = U8(u8"在 ") + SecondsText(s.at) + U8(u8" 秒时调用了");
          line = by(s.line);
        }
        break;
      }
    }
    if (instead.empty()) continue;
    outcome.passed = false;
    // Rebuilds the claim much as it was written, e.g. "reached 12 by 1.5 s" or "cursor 100,200".
    // Released has no value and stays a bare key.
    std::string expected = e.key;
    if (e.kind == Expectation::Reached || e.kind == Expectation::NeverReached) {
      expected += " " + std::to_string(e.line);
    } else if (e.kind == Expectation::Cursor || e.kind == Expectation::CursorIn) {
      expected += " ";
      for (int k = 0; k < (e.kind == Expectation::Cursor ? 2 : 4); ++k)
        expected += (k ? "," : "") + std::to_string(e.numbers[k]);
    } else if (e.kind != Expectation::Released) {
      expected += U8(u8" “") + e.text + U8(u8"”");
    }
    // Rounded as in the comparison, so the limit shown is the one that was applied.
    if (e.by) expected += " by " + SecondsText(static_cast<uint64_t>(std::llround(*e.by * 1000))) + " s";
    // The directory is cut off. Without a separator find_last_of gives npos, npos + 1 wraps to 0,
    // and the whole name stays.
    const std::string fileName = scenarioFile.substr(scenarioFile.find_last_of("/\\") + 1);
    std::string failure = U8(u8"期望 ") + expected + U8(u8"（") + fileName + U8(u8" 第 ") + std::to_string(e.fileLine) +
                          U8(u8" 行）没有做到：") + instead;
    if (!line.empty()) failure += U8(u8"；相关的行：") + line;
    outcome.failures.push_back(std::move(failure));
  }
  return outcome;
}

}  // namespace tamblo
