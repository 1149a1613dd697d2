#include "interp/execute.h"

#include "actions/display_statements.h"
#include "actions/input_statements.h"
#include "actions/system_statements.h"
#include "actions/window_statements.h"
#include "interp/triggers.h"
#include "script/script_errors.h"
#include "sysops/working_set.h"

namespace tamblo {

namespace {

constexpr Text kErrorHint = "欢迎使用Zirb按键";

// Keeps the count of runs in progress.
struct DepthGuard {
  int& depth;
  explicit DepthGuard(int& d) : depth(d) { ++depth; }
  ~DepthGuard() { --depth; }
};

// The first character of a line (two bytes), 0 for a shorter line.
constexpr uint32_t Lead(Text t) {
  return t.size() < 2 ? 0
                      : static_cast<uint32_t>(static_cast<unsigned char>(t[0])) << 8 | static_cast<unsigned char>(t[1]);
}

int32_t Wrap32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

}  // namespace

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
    Platform& platform = ctx_.platform;
    const bool& running = ctx_.fields.Running;
    const LineMark* const marks = list.Marks().data();
    const uint32_t count = static_cast<uint32_t>(list.Count());
    // The head of a pass, kept here (position in a register, the line's mark
    // worked out when the list was made) so that a line that matches no
    // keyword costs no more than the end test, the message processing and
    // the flag test.
    int32_t position = state.position;
    for (;;) {
      if (static_cast<uint32_t>(position) >= count) list.At(position);  // raises the index error
      const LineMark mark = marks[position];
      if (mark == LineMark::End) return;
      platform.ProcessMessages();
      if (!running) return;
      if (mark == LineMark::Candidate) {
        Flow flow = Dispatch(list.Lines()[static_cast<size_t>(position)], list, state);
        // A jump starts a new pass at once, without the loop test.
        while (flow == Flow::Jump) flow = Pass(list, state);
        if (flow == Flow::End) return;
        position = state.position;
      }
      position = Wrap32(int64_t{position} + 1);
      state.position = position;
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
  const std::string& line = list.At(state.position);
  ctx_.platform.ProcessMessages();
  if (!ctx_.fields.Running) return Flow::End;
  if (list.Marks()[static_cast<size_t>(state.position)] != LineMark::Candidate) return Flow::Next;
  return Dispatch(line, list, state);
}

Interpreter::Flow Interpreter::Dispatch(const std::string& lineText, const ScriptSection& list, RunState& state) {
  const Text line = lineText;
  RunContext& c = ctx_;
  // Only keywords that begin with the line's first character can pass their
  // prefix test, so the tests are grouped by that character; within a group
  // they keep the dispatch order. StatementEnd depends on the line alone and
  // is computed only by the two statements that test a suffix.
  switch (Lead(line)) {
    case Lead("弹"):
      if (PrefixTest(line, "弹出气泡")) BalloonStatement(c, line);
      if (PrefixTest(line, "弹出信息")) MessageStatement(c, line);
      if (PrefixTest(line, "弹起鼠标左键")) MouseButtonStatement(c, MouseAction::LeftUp);
      if (PrefixTest(line, "弹起鼠标右键")) MouseButtonStatement(c, MouseAction::RightUp);
      return Flow::Next;
    case Lead("标"):
      if (PrefixTest(line, "标题窗口")) TitleWindowStatement(c, line, StatementEnd(line));
      return Flow::Next;
    case Lead("溅"):
      if (PrefixTest(line, "溅射信息")) SplashStatement(c, line);
      return Flow::Next;
    case Lead("隐"):
      if (PrefixTest(line, "隐藏本程序")) HideProgramStatement(c, line);
      return Flow::Next;
    case Lead("显"):
      if (PrefixTest(line, "显示本程序")) ShowProgramStatement(c, line);
      return Flow::Next;
    case Lead("键"):
      if (PrefixTest(line, "键盘鼠标锁定")) LockInputStatement(c, line);
      if (PrefixTest(line, "键盘")) KeyboardStatement(c, line);
      return Flow::Next;
    case Lead("解"):
      if (PrefixTest(line, "解除键盘鼠标锁定")) UnlockInputStatement(c, line);
      return Flow::Next;
    case Lead("鸣"):
      if (PrefixTest(line, "鸣响")) BeepStatement(c, line);
      return Flow::Next;
    case Lead("定"):
      if (PrefixTest(line, "定位窗口")) LocateWindowStatement(c, line);
      return Flow::Next;
    case Lead("释"):
      if (EqualityTest(line, "释放内存")) TrimWorkingSet(c.platform);
      return Flow::Next;
    case Lead("返"):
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
      return Flow::Next;
    case Lead("运"):
      if (PrefixTest(line, "运行脚本")) {
        if (SquareText(line).empty() && c.fields.SubScriptName.empty()) {
          state.position = 0;
          return Flow::Jump;
        }
        RunSubScript(line);
      }
      return Flow::Next;
    case Lead("延"):
      if (PrefixTest(line, "延时")) {
        const int end = StatementEnd(line);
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
      return Flow::Next;
    case Lead("删"):
      if (PrefixTest(line, "删除文件")) DeleteFilesStatement(c, line);
      return Flow::Next;
    case Lead("跳"):
      if (PrefixTest(line, "跳到语句")) {
        state.position = Wrap32(int64_t{TextToInteger(SquareText(line))} - 1);
        return Flow::Jump;
      }
      if (PrefixTest(line, "跳到标签")) {
        const int r = FindLabelLine(list, SquareText(line));
        if (r != 0) state.position = r - 1;
        return Flow::Jump;
      }
      return Flow::Next;
    case Lead("打"):
      if (PrefixTest(line, "打开文件")) OpenFileStatement(c, line);
      return Flow::Next;
    case Lead("结"):
      if (PrefixTest(line, "结束进程")) KillProcessStatement(c, line);
      return Flow::Next;
    case Lead("停"):
      if (PrefixTest(line, "停止运行脚本")) return Flow::End;
      return Flow::Next;
    case Lead("关"):
      if (PrefixTest(line, "关闭计算机")) ShutdownStatement(c, line);
      return Flow::Next;
    case Lead("重"):
      if (PrefixTest(line, "重启计算机")) RestartStatement(c, line);
      return Flow::Next;
    case Lead("增"):
      if (PrefixTest(line, "增大音量")) VolumeUpStatement(c, line);
      return Flow::Next;
    case Lead("减"):
      if (PrefixTest(line, "减小音量")) VolumeDownStatement(c, line);
      return Flow::Next;
    case Lead("单"):
      if (PrefixTest(line, "单击鼠标左键")) MouseButtonStatement(c, MouseAction::LeftClick);
      if (PrefixTest(line, "单击鼠标右键")) MouseButtonStatement(c, MouseAction::RightClick);
      return Flow::Next;
    case Lead("按"):
      if (PrefixTest(line, "按下鼠标左键")) MouseButtonStatement(c, MouseAction::LeftDown);
      if (PrefixTest(line, "按下鼠标右键")) MouseButtonStatement(c, MouseAction::RightDown);
      return Flow::Next;
    case Lead("双"):
      if (PrefixTest(line, "双击鼠标右键")) MouseButtonStatement(c, MouseAction::RightDoubleClick);
      if (PrefixTest(line, "双击鼠标左键")) MouseButtonStatement(c, MouseAction::LeftDoubleClick);
      return Flow::Next;
    case Lead("鼠"):
      if (PrefixTest(line, "鼠标移至")) MoveCursorStatement(c, line);
      if (PrefixTest(line, "鼠标偏移")) OffsetCursorStatement(c, line);
      return Flow::Next;
    case Lead("输"):
      if (PrefixTest(line, "输入文字")) TypeTextStatement(c, line);
      return Flow::Next;
    case Lead("范"):
      if (PrefixTest(line, "范围")) RangeStatement(c, line);
      return Flow::Next;
    case Lead("当"): {
      TriggerOutcome outcome;
      if (PrefixTest(line, "当单击")) {
        outcome = KeyPressTrigger(*this, list, line);
        if (outcome.flow != TriggerFlow::Next) return ApplyTrigger(outcome, state);
      }
      if (PrefixTest(line, "当时间")) {
        outcome = TimeTrigger(*this, list, line, state.position);
        if (outcome.flow != TriggerFlow::Next) return ApplyTrigger(outcome, state);
      }
      outcome = ConditionStatement(*this, list, line);
      if (outcome.flow != TriggerFlow::Next) return ApplyTrigger(outcome, state);
      return Flow::Next;
    }
    default:
      // 测试语句 and every other line: no effect.
      return Flow::Next;
  }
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

int Interpreter::FindLabelLine(const ScriptSection& list, Text name) { return list.FindLabel(name); }

}  // namespace tamblo
