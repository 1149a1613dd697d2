#include "interp/execute.h"

#include <array>

#include "actions/input_statements.h"
#include "actions/display_statements.h"
#include "actions/system_statements.h"
#include "actions/window_statements.h"
#include "interp/triggers.h"
#include "sysops/working_set.h"
#include "text/errors.h"

namespace tamblo {

namespace {

constexpr Text kErrorHint = "欢迎使用Zirb按键";

// Every keyword the dispatch tests, used only to skip lines that cannot
// match any of them (most lines of a long script begin with other bytes).
constexpr Text kKeywords[] = {
    "弹出气泡", "标题窗口", "溅射信息", "测试语句", "隐藏本程序", "显示本程序", "键盘鼠标锁定",
    "解除键盘鼠标锁定", "鸣响", "定位窗口", "释放内存", "返回脚本第", "运行脚本", "延时", "删除文件",
    "弹出信息", "跳到语句", "跳到标签", "打开文件", "结束进程", "停止运行脚本", "关闭计算机", "重启计算机",
    "增大音量", "减小音量", "单击鼠标左键", "按下鼠标左键", "弹起鼠标左键", "单击鼠标右键", "双击鼠标右键",
    "按下鼠标右键", "弹起鼠标右键", "双击鼠标左键", "键盘", "鼠标移至", "鼠标偏移", "输入文字", "范围",
    "当单击", "当时间", "当",
};

// Keyword first bytes -> the second bytes that follow them in some keyword.
struct LeadTable {
  std::array<std::array<bool, 256>, 256> follows{};
  std::array<bool, 256> lead{};
  LeadTable() {
    for (Text k : kKeywords) {
      const auto b0 = static_cast<unsigned char>(k[0]);
      lead[b0] = true;
      follows[b0][static_cast<unsigned char>(k[1])] = true;
    }
  }
  bool MayMatch(Text line) const {
    if (line.size() < 2) return false;
    const auto b0 = static_cast<unsigned char>(line[0]);
    return lead[b0] && follows[b0][static_cast<unsigned char>(line[1])];
  }
};

const LeadTable& Leads() {
  static const LeadTable table;
  return table;
}

// Keeps the count of runs in progress.
struct DepthGuard {
  int& depth;
  explicit DepthGuard(int& d) : depth(d) { ++depth; }
  ~DepthGuard() { --depth; }
};

int32_t Wrap32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

}  // namespace

bool MatchesAnyKeyword(Text line) {
  if (line == "释放内存") return true;
  for (Text k : kKeywords) {
    if (k != "释放内存" && PrefixTest(line, k)) return true;
  }
  return false;
}

void Interpreter::ErrorCleanUp() {
  Platform& p = ctx_.platform;
  p.TraySetHint(kErrorHint);
  p.TraySetAnimate(false);
  p.TraySetApplicationIcon();
  TrimWorkingSet(p);
}

void Interpreter::ExecuteLines(const ScriptSection& list) {
  DepthGuard guard(ctx_.depth);
  RunState state;
  try {
    if (ctx_.depth > kMaxRunDepth) throw NestingError("Too many nested runs");
    ctx_.platform.TraySetAnimate(true);
    ctx_.platform.TraySetAnimateInterval(450);
    for (;;) {
      if (list.At(state.position) == kEndLine) return;
      Flow flow;
      // A jump starts a new pass at once, without the loop test.
      while ((flow = Pass(list, state)) == Flow::Jump) {
      }
      if (flow == Flow::End) return;
      state.position = Wrap32(int64_t{state.position} + 1);
    }
  } catch (const std::exception& e) {
    // The innermost level that failed keeps its report; outer levels only abort.
    if (dynamic_cast<const SilentAbort*>(&e) == nullptr) {
      RunContext::RunErrorReport& r = ctx_.lastError;
      r.set = true;
      r.message = e.what();
      r.origin = list.Origin();
      r.position = state.position;
      r.line = state.position >= 0 && state.position < list.Count() ? list.Lines()[static_cast<size_t>(state.position)]
                                                                    : std::string();
    }
    ErrorCleanUp();
    throw SilentAbort();
  }
}

Interpreter::Flow Interpreter::Pass(const ScriptSection& list, RunState& state) {
  const std::string& lineText = list.At(state.position);
  const Text line = lineText;
  ctx_.platform.ProcessMessages();
  if (!ctx_.fields.Running) return Flow::End;
  if (!Leads().MayMatch(line)) return Flow::Next;
  // StatementEnd depends on the line alone, so computing it after the
  // message processing gives the same value; lines that match no keyword
  // never need it.
  const int end = StatementEnd(line);

  RunContext& c = ctx_;
  if (PrefixTest(line, "弹出气泡")) BalloonStatement(c, line);
  if (PrefixTest(line, "标题窗口")) TitleWindowStatement(c, line, end);
  if (PrefixTest(line, "溅射信息")) SplashStatement(c, line);
  // 测试语句: passing it has no effect.
  if (PrefixTest(line, "隐藏本程序")) HideProgramStatement(c, line);
  if (PrefixTest(line, "显示本程序")) ShowProgramStatement(c, line);
  if (PrefixTest(line, "键盘鼠标锁定")) LockInputStatement(c, line);
  if (PrefixTest(line, "解除键盘鼠标锁定")) UnlockInputStatement(c, line);
  if (PrefixTest(line, "鸣响")) BeepStatement(c, line);
  if (PrefixTest(line, "定位窗口")) LocateWindowStatement(c, line);
  if (EqualityTest(line, "释放内存")) TrimWorkingSet(c.platform);

  if (PrefixTest(line, "返回脚本第")) {
    if (!state.repeatActive) {
      state.repeatCount = TextToInteger(SquareText(line));
      state.repeatActive = true;
    }
    if (state.repeatCount != 0) {
      state.repeatCount = Wrap32(int64_t{state.repeatCount} - 1);
      state.position = Wrap32(int64_t{TextToInteger(ParenText(line))} - 1);
      return Flow::Jump;
    }
    state.repeatActive = false;
  }

  if (PrefixTest(line, "运行脚本")) {
    if (SquareText(line).empty() && c.fields.SubScriptName.empty()) {
      state.position = 0;
      return Flow::Jump;
    }
    RunSubScript(line);
  }

  if (PrefixTest(line, "延时")) {
    static constexpr struct {
      Text suffix;
      int32_t factor;
    } kDelays[] = {{"毫秒", 1}, {"]秒", 1000}, {"]分", 60000}};
    for (const auto& delay : kDelays) {
      if (!SuffixTest(line, end, delay.suffix)) continue;
      const int32_t v = Wrap32(TextToInteger64(SquareText(line)));
      PumpingDelay(Wrap32(int64_t{v} * delay.factor));
    }
  }

  if (PrefixTest(line, "删除文件")) DeleteFilesStatement(c, line);
  if (PrefixTest(line, "弹出信息")) MessageStatement(c, line);
  if (PrefixTest(line, "跳到语句")) {
    state.position = Wrap32(int64_t{TextToInteger(SquareText(line))} - 1);
    return Flow::Jump;
  }
  if (PrefixTest(line, "跳到标签")) {
    const int r = FindLabelLine(list, SquareText(line));
    if (r != 0) state.position = r - 1;
    return Flow::Jump;
  }
  if (PrefixTest(line, "打开文件")) OpenFileStatement(c, line);
  if (PrefixTest(line, "结束进程")) KillProcessStatement(c, line);
  if (PrefixTest(line, "停止运行脚本")) return Flow::End;
  if (PrefixTest(line, "关闭计算机")) ShutdownStatement(c, line);
  if (PrefixTest(line, "重启计算机")) RestartStatement(c, line);
  if (PrefixTest(line, "增大音量")) VolumeUpStatement(c, line);
  if (PrefixTest(line, "减小音量")) VolumeDownStatement(c, line);

  static constexpr struct {
    Text keyword;
    MouseAction action;
  } kMouse[] = {
      {"单击鼠标左键", MouseAction::LeftClick},  {"按下鼠标左键", MouseAction::LeftDown},
      {"弹起鼠标左键", MouseAction::LeftUp},     {"单击鼠标右键", MouseAction::RightClick},
      {"双击鼠标右键", MouseAction::RightDoubleClick}, {"按下鼠标右键", MouseAction::RightDown},
      {"弹起鼠标右键", MouseAction::RightUp},    {"双击鼠标左键", MouseAction::LeftDoubleClick},
  };
  for (const auto& m : kMouse) {
    if (PrefixTest(line, m.keyword)) MouseButtonStatement(c, m.action);
  }
  if (PrefixTest(line, "键盘")) KeyboardStatement(c, line);
  if (PrefixTest(line, "鼠标移至")) MoveCursorStatement(c, line);
  if (PrefixTest(line, "鼠标偏移")) OffsetCursorStatement(c, line);
  if (PrefixTest(line, "输入文字")) TypeTextStatement(c, line);
  if (PrefixTest(line, "范围")) RangeStatement(c, line);

  TriggerOutcome outcome;
  if (PrefixTest(line, "当单击")) {
    outcome = KeyPressTrigger(*this, list, line);
    if (outcome.flow != TriggerFlow::Next) return ApplyTrigger(outcome, state);
  }
  if (PrefixTest(line, "当时间")) {
    outcome = TimeTrigger(*this, list, line, state.position);
    if (outcome.flow != TriggerFlow::Next) return ApplyTrigger(outcome, state);
  }
  if (PrefixTest(line, "当")) {
    outcome = ConditionStatement(*this, list, line);
    if (outcome.flow != TriggerFlow::Next) return ApplyTrigger(outcome, state);
  }
  return Flow::Next;
}

Interpreter::Flow Interpreter::ApplyTrigger(const TriggerOutcome& outcome, RunState& state) {
  if (outcome.flow == TriggerFlow::End) return Flow::End;
  state.position = outcome.position;
  return Flow::Jump;
}

void Interpreter::PumpingDelay(int32_t ms) {
  Platform& p = ctx_.platform;
  const uint32_t start = p.GetTickCount();
  for (;;) {
    p.ProcessMessages();
    if (!ctx_.fields.Running) return;
    p.Sleep(1);
    const uint32_t now = p.GetTickCount();
    const auto elapsed = static_cast<int32_t>(now - start);
    if (!(elapsed < ms && static_cast<int32_t>(start) <= static_cast<int32_t>(now))) return;
  }
}

void Interpreter::RunSubScript(Text line) {
  const Text name = SquareText(line);
  if (Trimmed(name).empty()) return;
  std::optional<ScriptSection> section = ctx_.package.ExtractSection(name);
  if (!section) return;  // no such section: nothing runs, the pass goes on
  ctx_.fields.SubScriptName.assign(name.data(), name.size());
  try {
    ExecuteLines(*section);
  } catch (...) {
    ctx_.fields.SubScriptName.clear();
    throw;
  }
  ctx_.fields.SubScriptName.clear();
}

int Interpreter::FindLabelLine(const ScriptSection& list, Text name) {
  int result = 0;
  for (int i = 0; i < list.Count(); ++i) {
    const Text line = list.Lines()[static_cast<size_t>(i)];
    if (PrefixTest(line, kLabelLineMark) && Sub(line, 3, static_cast<int>(line.size())) == name) result = i + 1;
    const Text label = LabelText(line);
    if (!label.empty() && label == name) result = i + 1;
  }
  return result;
}

}  // namespace tamblo
