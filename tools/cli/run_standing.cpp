/*
 * Turns the place where a simulated run was stopped into a sentence for the script's author.
 * DescribeStanding fetches the line from the package, and Doing words what was going on there from
 * the statement's form, its own text and the time spent on it. The trail of recent passes is then
 * searched backwards for the previous visit to the same line; what lies between the two visits is
 * the loop. Package text is in code page 936 and is converted as it is joined, so the strings of
 * RunStanding are UTF-8.
 */
#include "run_standing.h"

#include <algorithm>
#include <cstdio>

#include "script/script_errors.h"
#include "script/statement_forms.h"
#include "script/statement_text.h"
#include "tools/input/encoding.h"
#include "tools/os/tool_error.h"

namespace tamblo {

namespace {

// The form the dispatcher runs first for `line`, if any.
std::optional<FormId> FirstForm(Text line) {
  if (line.empty()) return std::nullopt;
  // The candidates are tried in the order of the index and the first to pass wins. The index into
  // kStatementForms is also the FormId, so table and enum must keep the same order.
  for (const uint8_t index : kDispatchIndex.FormsFor(line)) {
    if (PassesKeywordTest(kStatementForms[index], line)) return static_cast<FormId>(index);
  }
  return std::nullopt;
}

// Milliseconds as seconds without trailing zeros: 1500 gives "1.5", and 2000 goes from "2.000" to
// "2". The point stops the stripping, so 100000 stays "100". The sign is written apart because
// -500 / 1000 is 0 and would lose it.
std::string Seconds(int64_t ms) {
  char buffer[48];
  snprintf(buffer, sizeof buffer, "%s%lld.%03lld", ms < 0 ? "-" : "", static_cast<long long>(std::llabs(ms) / 1000),
           static_cast<long long>(std::llabs(ms) % 1000));
  std::string text = buffer;
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text;
}

std::string Quoted(Text gbk) { return U8(u8"“") + GbkToUtf8(gbk) + U8(u8"”"); }

// What the run was doing on `line`, begun at `since`, when it stood at `at`.
std::string Doing(Text line, uint64_t since, uint64_t at) {
  const std::optional<FormId> form = FirstForm(line);
  if (!form) return U8(u8"正在经过这一行");
  switch (*form) {
    case FormId::Delay: {
      const int end = StatementEnd(line);
      for (const FormWord& unit : kDelayUnits) {
        if (!SuffixTest(line, end, unit.text)) continue;
        int64_t total = 0;
        try {
          // unit.value is the unit's length in milliseconds. A count of 5 at 1000 each makes 5000;
          // stopped 1200 ms in, 3800 are left and the text says 3.8.
          total = TextToInteger64(SquareText(line)) * unit.value;
        } catch (const ScriptError&) {
          // A count that does not read as a number still gets an answer, just without figures.
          return U8(u8"在延时");
        }
        // Held at 0 for a run stopped at or after the moment the delay was due.
        const int64_t left = std::max<int64_t>(0, total - static_cast<int64_t>(at - since));
        return U8(u8"在延时 ") + Seconds(total) + U8(u8" 秒，还剩 ") + Seconds(left) + U8(u8" 秒");
      }
      return U8(u8"在延时");
    }
    case FormId::KeyTrigger:
      return U8(u8"在等按键 ") + GbkToUtf8(Trimmed(ParenText(line))) + U8(u8"（当单击），一直没有按下");
    case FormId::TimeTrigger:
      return U8(u8"在等时间 ") + GbkToUtf8(Trimmed(ParenText(line))) + U8(u8"（当时间），还没有到");
    case FormId::Message: return U8(u8"在等消息框 ") + Quoted(SquareText(line)) + U8(u8" 被关上");
    case FormId::Splash: return U8(u8"在显示溅射信息 ") + Quoted(SquareText(line));
    case FormId::Condition:
      return U8(u8"在检查条件 ") + GbkToUtf8(AngleText(line)) + " " + GbkToUtf8(AngleParenText(line)) + "(" +
             GbkToUtf8(ParenText(line)) + ")";
    default: return U8(u8"在执行这一行");
  }
}

}  // namespace

std::optional<RunStanding> DescribeStanding(const SimStanding& standing, const ScriptPackage& package) {
  if (!standing.set || standing.line.packageLine < 0) return std::nullopt;
  RunStanding s;
  const SimLine& at = standing.line;
  s.line = at.packageLine + 1;
  // The line before `origin` holds the section's name. With no origin the name stays empty and the
  // sentence shows "[]".
  if (at.origin >= 1) s.section = GbkToUtf8(Trimmed(package.Line(at.origin - 1)));
  const Text lineText = package.Line(at.packageLine);
  s.doing = Doing(lineText, standing.lineSince, standing.at);

  // A loop: the last time this run passed its present line before this
  // pass, and the lines of the same run in between.
  const std::vector<SimPass>& recent = standing.recent;
  const size_t last = recent.size();
  // The trail is usable only when its newest entry is the present pass; otherwise no loop is
  // claimed.
  if (last > 0 && recent.back().line.pass == at.pass) {
    size_t previous = last - 1;
    bool found = false;
    while (previous > 0) {
      --previous;
      const SimLine& l = recent[previous].line;
      if (l.depth < at.depth) break;  // the run began after it
      // Deeper passes are stepped over, since a run started from this one does not end the loop.
      // Depth, origin and line must agree, or another run through the same line would be taken for
      // this one.
      if (l.depth == at.depth && l.origin == at.origin && l.packageLine == at.packageLine) {
        found = true;
        break;
      }
    }
    if (found) {
      int first = at.packageLine, lastLine = at.packageLine;
      std::vector<int> conditions;
      for (size_t i = previous; i < last; ++i) {
        const SimLine& l = recent[i].line;
        if (l.depth != at.depth || l.origin != at.origin) continue;
        first = std::min(first, l.packageLine);
        lastLine = std::max(lastLine, l.packageLine);
        const std::optional<FormId> form = FirstForm(package.Line(l.packageLine));
        if (form == FormId::Condition || form == FormId::TimeTrigger || form == FormId::KeyTrigger) {
          // A condition met on several rounds is listed once; the sort below puts the list in file
          // order.
          if (std::find(conditions.begin(), conditions.end(), l.packageLine) == conditions.end())
            conditions.push_back(l.packageLine);
        }
      }
      s.loopFirst = first + 1;
      s.loopLast = lastLine + 1;
      std::sort(conditions.begin(), conditions.end());
      for (int c : conditions) s.polled.push_back(Quoted(package.Line(c)));
    }
  }

  s.text = U8(u8"运行停在第 ") + std::to_string(s.line) + U8(u8" 行 [") + s.section + "] " + Quoted(lineText) +
           U8(u8"：") + s.doing;
  // File lines start at 1, so 0 can stand for no loop.
  if (s.loopFirst != 0) {
    s.text += s.loopFirst == s.loopLast ? U8(u8"；它一直在重复第 ") + std::to_string(s.loopFirst) + U8(u8" 行")
                                        : U8(u8"；它在第 ") + std::to_string(s.loopFirst) + U8(u8"–") +
                                              std::to_string(s.loopLast) + U8(u8" 行之间循环");
    if (!s.polled.empty()) {
      s.text += U8(u8"，反复检查");
      for (size_t i = 0; i < s.polled.size(); ++i) s.text += (i ? U8(u8"、") : "") + s.polled[i];
      s.text += U8(u8"，结果一直没有变");
    }
  }
  return s;
}

}  // namespace tamblo
