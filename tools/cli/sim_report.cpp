/*
 * Turns a simulated run into what the command prints. ReadSimEndState copies the desktop, the
 * run's result and the last error into a SimEndState, converting the desktop's code page 936 texts
 * to UTF-8 on the way. SimTextReport and SimJsonReport then work from that struct alone, so
 * neither touches the desktop. The `standing` member is not filled here: it stays empty unless the
 * caller sets it before asking for a report. SimCallLine and SimPassLine are separate from this
 * path and write one log entry at a time into the caller's string.
 */
#include "sim_report.h"

#include <cstdio>

#include "tools/input/encoding.h"
#include "script/key_names.h"
#include "tools/input/script_source.h"

namespace tamblo {

namespace {

// Milliseconds as seconds, without trailing zeros: 10000 is "10", 1500 "1.5".
std::string Seconds(uint64_t ms) {
  char buffer[32];
  snprintf(buffer, sizeof buffer, "%llu.%03llu", static_cast<unsigned long long>(ms / 1000),
           static_cast<unsigned long long>(ms % 1000));
  // The three decimals always put a point in the text, and the point stops the zero-stripping loop
  // before it reaches the whole seconds. So 0 goes from "0.000" to "0." and then "0", and never
  // becomes empty.
  std::string text = buffer;
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text;
}

std::string Json(const std::string& utf8) { return JsonQuoted(utf8); }

// The items must be UTF-8, as each is quoted here; an empty list gives "[]".
std::string JsonList(const std::vector<std::string>& items) {
  std::string text = "[";
  for (size_t i = 0; i < items.size(); ++i) text += (i ? "," : "") + Json(items[i]);
  return text + "]";
}

const char* JsonBool(bool b) { return b ? "true" : "false"; }

// Why a run took the error path, in the author's words, with the runner's
// own text (which it never shows) beside it.
std::string ErrorReason(const RunContext::RunErrorReport& error) {
  using Kind = RunContext::RunErrorReport::Kind;
  // Stays in force for Kind::Other, which sets no reason of its own.
  const char8_t* reason = u8"运行出错";
  switch (error.kind) {
    case Kind::Conversion: reason = u8"一段应当是整数的文字不是整数"; break;
    case Kind::ListIndex: reason = u8"要执行的行号超出了这一段（跳到或返回到了不存在的行）"; break;
    case Kind::FileOpen: reason = u8"程序打不开自己的文件，读不到脚本"; break;
    case Kind::ShellObject: reason = u8"系统建不了解析快捷方式要用的对象"; break;
    case Kind::Nesting: reason = u8"嵌套的运行太多层（子脚本调用自己，或在运行中一再按启动热键）"; break;
    case Kind::Other: break;
  }
  return U8(reason) + U8(u8"（运行程序的原文：") + GbkToUtf8(error.message) + U8(u8"）");
}

}  // namespace

SimEndState ReadSimEndState(SimDesktop& desktop, const RunContext::RunErrorReport& error, const SimResult& result,
                            const SimOptions& options, uint64_t calls) {
  SimEndState end;
  end.cursor = desktop.Cursor();
  end.trayHint = GbkToUtf8(desktop.TrayState().hint);
  end.trayVisible = desktop.TrayState().visible;
  end.trayRemoved = desktop.TrayState().removed;
  end.clipboard = GbkToUtf8(desktop.ClipboardText());
  for (const SimWindow& w : desktop.Windows()) {
    // The program's own window is left out. The mark for a hidden window becomes part of the
    // string, so it also appears in the JSON list of titles.
    if (w.handle != SimDesktop::kHostWindow)
      end.windows.push_back(GbkToUtf8(w.title) + (w.visible ? "" : U8(u8"（隐藏）")));
  }
  for (const SimProcess& p : desktop.Processes()) end.processes.push_back(GbkToUtf8(p.exeFile));
  for (const std::string& t : desktop.Trash()) end.deleted.push_back(GbkToUtf8(t));
  end.volume = desktop.MixerState().level;
  end.inputBlocked = desktop.InputBlocked();
  end.exitRequests = desktop.ExitRequests();
  if (error.set) {
    const long long line = error.origin >= 0 ? error.origin + error.position + 1 : error.position + 1;
    end.error =
        U8(u8"第 ") + std::to_string(line) + U8(u8" 行“") + GbkToUtf8(error.line) + U8(u8"”：") + ErrorReason(error);
  }
  for (uint8_t vk : desktop.KeysDown()) {
    const std::string_view name = VkToKeyName(vk);
    // A key without a name still has to be reported, so its code is written in decimal instead.
    end.keysDown.push_back(name.empty() ? U8(u8"键码 ") + std::to_string(vk) : GbkToUtf8(name));
  }
  end.leftButtonDown = desktop.LeftButtonDown();
  end.rightButtonDown = desktop.RightButtonDown();
  end.programEnded = desktop.ProgramEnded();
  end.ownProcess = GbkToUtf8(desktop.OwnProcess().exeFile);
  end.startUnregistered = result.startUnregistered;
  end.unregisteredStart = GbkToUtf8(result.unregisteredStart);
  end.calls = calls;
  end.steps = result.steps;
  end.stoppedAtMs = result.stoppedAt;
  const std::string at = Seconds(result.stoppedAt);
  // `reached` holds one value, so at most one of these two notes is written. For any other value
  // limitNote stays empty, which both reports take to mean that no such limit ended the run.
  if (result.reached == SimLimit::Steps)
    end.limitNote = U8(u8"到了步数上限 ") + std::to_string(options.stepLimit) + U8(u8"（--step-limit），运行在第 ") +
                    std::to_string(result.steps) + U8(u8" 步、虚拟时间 ") + at + U8(u8" 秒时被停下");
  if (result.reached == SimLimit::Wall)
    end.limitNote = U8(u8"到了真实时间上限 ") + Seconds(options.wallLimitMs) + U8(u8" 秒（--wall-limit），运行在第 ") +
                    std::to_string(result.steps) + U8(u8" 步、虚拟时间 ") + at + U8(u8" 秒时被停下");
  return end;
}

std::string SimTextReport(const SimEndState& end) {
  // The hidden-icon mark needs an icon that is neither visible nor removed; a removed icon gets no
  // mark.
  std::string out = U8(u8"\n运行结束时：\n  光标 (") + std::to_string(end.cursor.x) + ", " +
                    std::to_string(end.cursor.y) + ")\n" + U8(u8"  托盘提示“") + end.trayHint + U8(u8"”") +
                    (end.trayVisible || end.trayRemoved ? "" : U8(u8"（图标已隐藏）")) + "\n" + U8(u8"  剪贴板“") +
                    end.clipboard + U8(u8"”\n");
  for (const std::string& w : end.windows) out += U8(u8"  窗口“") + w + U8(u8"”\n");
  for (const std::string& p : end.processes) out += U8(u8"  进程 ") + p + "\n";
  for (const std::string& d : end.deleted) out += U8(u8"  已删除 ") + d + "\n";
  out += U8(u8"  音量 ") + std::to_string(end.volume) + "\n";
  if (end.inputBlocked) out += U8(u8"  键盘和鼠标被锁住\n");
  for (uint32_t flags : end.exitRequests) out += U8(u8"  请求关机或重启（标志 ") + std::to_string(flags) + U8(u8"）\n");
  // A copy, because the end state is const and the mouse buttons are to join the keys in one list.
  std::vector<std::string> held = end.keysDown;
  if (end.leftButtonDown) held.push_back(U8(u8"鼠标左键"));
  if (end.rightButtonDown) held.push_back(U8(u8"鼠标右键"));
  if (!held.empty()) {
    out += U8(u8"  仍按着：");
    for (size_t i = 0; i < held.size(); ++i) out += (i ? U8(u8"、") : "") + held[i];
    out += "\n";
  }
  out += U8(u8"  ") + std::to_string(end.calls) + U8(u8" 次调用，") + std::to_string(end.steps) +
         U8(u8" 步，虚拟时间 ") + Seconds(end.stoppedAtMs) + U8(u8" 秒\n");
  if (end.programEnded) out += U8(u8"程序结束了自己的进程（") + end.ownProcess + U8(u8"）\n");
  // The empty hotkey is tested first: the other message quotes the hotkey's text and would have
  // nothing to quote.
  if (end.startUnregistered && end.unregisteredStart.empty())
    out += U8(u8"注意：文件头的启动热键是空的（[]），不会注册任何热键，运行不会开始（要自动开始写 [自启动]）\n");
  else if (end.startUnregistered)
    out += U8(u8"注意：启动热键 ") + end.unregisteredStart +
           U8(u8" 注册不了（不是键名或修饰键名，或者已被 Alt+P 或别的程序占用），这个热键永远不会生效，运行不会开始\n");
  if (end.error) out += U8(u8"静默中止：") + *end.error + "\n";
  if (!end.limitNote.empty()) out += U8(u8"注意：") + end.limitNote + "\n";
  if (end.standing) out += end.standing->text + "\n";
  return out;
}

std::string SimJsonReport(const SimEndState& end) {
  std::string out = "{\"end\":{";
  bool first = true;
  // `json` must already be valid JSON, since it goes in unquoted, and `name` is written without
  // escaping. `first` keeps the comma off the opening member, so members can be added in any
  // order.
  auto field = [&](const char* name, const std::string& json) {
    out += first ? "\"" : ",\"";
    out += name;
    out += "\":" + json;
    first = false;
  };
  // Used for deleted files and exit requests, of which the JSON gives only the number, while the
  // text report lists each one.
  auto count = [](const auto& items) { return std::to_string(items.size()); };
  auto textOrNull = [](const std::string& text) { return text.empty() ? std::string("null") : Json(text); };
  std::vector<std::string> buttons;
  if (end.leftButtonDown) buttons.emplace_back("left");
  if (end.rightButtonDown) buttons.emplace_back("right");
  field("cursor", "[" + std::to_string(end.cursor.x) + "," + std::to_string(end.cursor.y) + "]");
  field("trayHint", Json(end.trayHint));
  field("trayVisible", JsonBool(end.trayVisible));
  field("clipboard", Json(end.clipboard));
  field("windows", JsonList(end.windows));
  field("processes", JsonList(end.processes));
  field("deleted", count(end.deleted));
  field("volume", std::to_string(end.volume));
  field("inputBlocked", JsonBool(end.inputBlocked));
  field("exitRequests", count(end.exitRequests));
  field("error", end.error ? Json(*end.error) : std::string("null"));
  field("keysDown", JsonList(end.keysDown));
  field("buttonsDown", JsonList(buttons));
  field("programEnded", JsonBool(end.programEnded));
  // An empty string and null differ here: "" is a start hotkey that was left empty, null means the
  // start hotkey raised no problem. That is why textOrNull, which merges the two, is not used.
  field("startHotkeyUnregistered", end.startUnregistered ? Json(end.unregisteredStart) : std::string("null"));
  field("limit", textOrNull(end.limitNote));
  if (end.standing) {
    const RunStanding& s = *end.standing;
    std::string standing =
        "{\"line\":" + std::to_string(s.line) + ",\"section\":" + Json(s.section) + ",\"doing\":" + Json(s.doing);
    // A loopFirst of 0 stands for no loop; `loop` and `polled` are then left out altogether
    // instead of being null.
    if (s.loopFirst != 0)
      standing += ",\"loop\":[" + std::to_string(s.loopFirst) + "," + std::to_string(s.loopLast) +
                  "],\"polled\":" + JsonList(s.polled);
    field("standing", standing + ",\"text\":" + Json(s.text) + "}");
  } else {
    field("standing", "null");
  }
  field("steps", std::to_string(end.steps));
  field("calls", std::to_string(end.calls));
  // The first brace closes the "end" object, the second the line's outer object.
  return out + "}}\n";
}

void SimCallLine(const SimCall& call, bool json, std::string& line) { SimCallLine(call, json, line, std::string()); }

void SimCallLine(const SimCall& call, bool json, std::string& line, const std::string& lineJson) {
  // Cleared first, so the caller can pass the same string for every call.
  line.clear();
  if (json) {
    line += "{\"t\":" + std::to_string(call.time) + ",\"call\":" + Json(call.name) +
            ",\"args\":" + Json(GbkToUtf8(call.args)) + ",\"result\":" + Json(GbkToUtf8(call.result));
    // `lineJson` must be bare members, without braces or a leading comma, because it is spliced
    // into the open object.
    if (!lineJson.empty()) line += "," + lineJson;
    line += "}\n";
    return;
  }
  char time[32];
  // Padded to ten characters with the zeros kept, unlike Seconds, so that successive lines align:
  // 1500 gives "1.500" after five spaces.
  snprintf(time, sizeof time, "%10.3f s  ", static_cast<double>(call.time) / 1000.0);
  line += time;
  AppendGbkAsUtf8(call.name, line);
  line += '(';
  AppendGbkAsUtf8(call.args, line);
  line += ')';
  // An empty result drops the arrow in text, while the JSON form keeps an empty "result" member.
  if (!call.result.empty()) {
    line += " -> ";
    AppendGbkAsUtf8(call.result, line);
  }
  line += '\n';
}

}  // namespace tamblo

namespace tamblo {

void SimPassLine(const SimPass& pass, bool json, SimLineLabels& labels, std::string& line) {
  line.clear();
  if (json) {
    // labels.Json supplies members without braces, as SimCallLine expects of its `lineJson`.
    line += "{\"t\":" + std::to_string(pass.time) + "," + labels.Json(pass.line) + "}\n";
    return;
  }
  char time[32];
  // The same time column as in SimCallLine, so both logs line up alike.
  snprintf(time, sizeof time, "%10.3f s  ", static_cast<double>(pass.time) / 1000.0);
  line += time;
  line += labels.Text(pass.line);
  line += '\n';
}

}  // namespace tamblo
