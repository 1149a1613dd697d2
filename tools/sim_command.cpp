// tamblo sim: runs a package's main section on the simulated desktop, set
// up and driven by a scenario given as options, and prints every call the
// runner makes, then the desktop as the run left it.
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "commands.h"
#include "encoding.h"
#include "host/host.h"
#include "host/sim_session.h"
#include "platform/sim/sim_desktop.h"
#include "script/key_names.h"
#include "script_source.h"
#include "sim_options.h"
#include "sim_scenario.h"
#include "subject.h"
#include "terminal.h"

namespace tamblo {

namespace {

// Output strings go through here as UTF-8, so text that the run keeps in code page 936 is
// converted with GbkToUtf8 before it is passed in.
std::string Json(const std::string& utf8) { return JsonQuoted(utf8); }

// Where the call log goes while the run goes on: a line per call on
// standard output, written as it is made.
class LogPrinter {
 public:
  explicit LogPrinter(bool json) : json_(json) {}
  // False once standard output has refused a write.
  bool Print(const SimCall& call) {
    line_.clear();
    // Both forms carry the same four facts, but JSON keeps the time as the whole number of
    // milliseconds and the text form shows seconds: 1500 is written as 1500 in the first and as
    // 1.500 s, padded to ten columns, in the second.
    if (json_) {
      line_ += "{\"t\":" + std::to_string(call.time) + ",\"call\":" + Json(call.name) +
               ",\"args\":" + Json(GbkToUtf8(call.args)) + ",\"result\":" + Json(GbkToUtf8(call.result)) + "}\n";
    } else {
      char time[32];
      snprintf(time, sizeof time, "%10.3f s  ", static_cast<double>(call.time) / 1000.0);
      line_ += time;
      AppendGbkAsUtf8(call.name, line_);
      line_ += '(';
      AppendGbkAsUtf8(call.args, line_);
      line_ += ')';
      if (!call.result.empty()) {
        line_ += " -> ";
        AppendGbkAsUtf8(call.result, line_);
      }
      line_ += '\n';
    }
    // Counted before the write, so the total at the end includes a call whose line was refused.
    ++calls_;
    if (fwrite(line_.data(), 1, line_.size(), stdout) == line_.size()) return true;
    // The first cause is kept, since later writes may fail for another reason. EIO stands in when
    // errno is zero, so that Error() is nonzero after any refusal.
    if (!error_) error_ = errno ? errno : EIO;
    return false;
  }
  uint64_t Calls() const { return calls_; }
  int Error() const { return error_; }  // the errno of the first refused write, or 0

 private:
  bool json_;
  std::string line_;
  uint64_t calls_ = 0;
  int error_ = 0;
};

// Milliseconds as seconds, without trailing zeros: 10000 is "10", 1500 "1.5".
std::string Seconds(uint64_t ms) {
  char buffer[32];
  // The remainder is padded to three digits, otherwise 1050 ms would read as 1.50 instead of
  // 1.050.
  snprintf(buffer, sizeof buffer, "%llu.%03llu", static_cast<unsigned long long>(ms / 1000),
           static_cast<unsigned long long>(ms % 1000));
  // The decimal point stops the zero trimming, so 10.000 shrinks to "10." and then to "10", and
  // the zero of the whole part survives.
  std::string text = buffer;
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text;
}

bool LeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// "YYYY-MM-DD hh:mm:ss", a date that exists, in the range a Windows
// SYSTEMTIME holds.
bool ParseStart(const std::string& text, int* start) {
  // %n does not count towards sscanf's result, hence 6 fields and a separate test of used. It
  // stays 0 when matching stops early, and must reach 19 so that nothing is left unread.
  int used = 0;
  if (text.size() != 19 ||
      sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%n", &start[0], &start[1], &start[2], &start[3], &start[4],
             &start[5], &used) != 6 ||
      used != 19)
    return false;
  // %d also accepts a sign or leading blanks, so "+1" would pass as a month. Each position that
  // must hold a digit is therefore tested; the skipped ones, 4, 7, 10, 13 and 16, are the
  // separators.
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18}) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const int y = start[0], m = start[1], d = start[2];
  // The month is checked before it is used as an index into kDays below.
  if (y < 1601 || m < 1 || m > 12 || d < 1) return false;
  // February gains a day in leap years: 2024-02-29 is within 28 + 1, while 2023-02-29 and
  // 1900-02-29 exceed 28 and are refused.
  if (d > kDays[m - 1] + (m == 2 && LeapYear(y) ? 1 : 0)) return false;
  return start[3] <= 23 && start[4] <= 59 && start[5] <= 59;
}

}  // namespace

// Gives other files access to the check above, which is local to this one. start must have room
// for six ints, and may be partly overwritten even when the result is false.
bool ParseSimStart(const std::string& text, int* start) { return ParseStart(text, start); }

// Parses the options, loads the file, runs it while calls are logged, then reads the desktop and
// prints the end state. Returns 0 for a run that ended by itself, 1 for a failure or a script
// error, and 3 when the step or wall limit cut it short.
int SimCommand(int argc, char** argv) {
  SimOptions options;
  const SimParse parse = ParseSimOptions(std::vector<std::string>(argv, argv + argc), options);
  if (parse.outcome == SimParse::Help) return PrintHelp(SimHelp());
  if (parse.outcome == SimParse::Refused) return UsageError("sim", parse.message, parse.withHelp ? SimHelp() : nullptr);
  SimDesktop desktop;
  // The desktop is handed over together with the options, so this has to come before the session
  // that runs on it.
  const SimScenario scenario = BuildSimScenario(options, desktop);

  std::string packagedFile;
  try {
    // The last argument asks for the text to be kept, which the script branch below needs. Loading
    // comes before any output, so a file that cannot be read yields just the error.
    Subject subject = LoadSubject(options.file, options.encoding, true);
    // A packaged program is served as it is, byte for byte; a script as the
    // package text alone with its length, which the runner reads the same.
    if (subject.packaged) {
      packagedFile = std::move(subject.file);
    } else {
      packagedFile = std::move(subject.text);
      // The length counts its own four bytes: a text of 100 bytes is followed by 104, low byte
      // first.
      AppendPackageLength(packagedFile);
    }
  } catch (const ToolError& e) {
    return Failure("sim", e);
  }

  // Static because stdout goes on using the buffer until it is flushed at exit, after this
  // function has returned. setvbuf has to precede the first output to the stream.
  static char outputBuffer[1 << 16];
  setvbuf(stdout, outputBuffer, _IOFBF, sizeof outputBuffer);
  LogPrinter printer(options.json);
  SimSession session(desktop, std::move(packagedFile));
  // The sink refers to both printer and session, so it is set once they exist. With a full 64 KB
  // buffer a refused write shows up when the buffer is flushed, not necessarily at the call that
  // filled it.
  desktop.SetLogSink([&](const SimCall& call) {
    if (!printer.Print(call)) session.Stop(SimLimit::Stopped);
  });
  const SimResult result = session.Run(scenario);
  const bool created = result.created;
  // Stopped by the session's caller: here, only when the output refused a write.
  const SimLimit reached = result.reached;
  const std::string& unregisteredStart = result.unregisteredStart;
  const uint64_t steps = result.steps, stoppedAt = result.stoppedAt;
  // The end state is read without adding to the log.
  desktop.SetLogSink(nullptr);
  desktop.SetLogging(false);
  // A reference into the session's host, so the session has to outlive the report below.
  const RunContext::RunErrorReport& error = session.GetHost().Context().lastError;
  std::string errorText;
  if (error.set) {
    // Positions count from 0 and lines from 1. With origin 10 and position 2 the line is 13; a
    // negative origin is left out, which gives 3.
    const long long line = error.origin >= 0 ? error.origin + error.position + 1 : error.position + 1;
    errorText = U8(u8"第 ") + std::to_string(line) + U8(u8" 行“") + GbkToUtf8(error.line) + U8(u8"”：") +
                GbkToUtf8(error.message);
  }
  const ScreenPoint cursor = desktop.Cursor();
  std::vector<std::string> windows, processes;
  for (const SimWindow& sw : desktop.Windows()) {
    // The host's own window is left out of the report.
    if (sw.handle != SimDesktop::kHostWindow)
      windows.push_back(GbkToUtf8(sw.title) + (sw.visible ? "" : U8(u8"（隐藏）")));
  }
  for (const SimProcess& p : desktop.Processes()) processes.push_back(GbkToUtf8(p.exeFile));
  // Keys and buttons still down: what a script pressed and never released.
  std::vector<std::string> keysDown, buttonsDown;
  for (uint8_t vk : desktop.KeysDown()) {
    // A key without a name is still reported, by its numeric code.
    const std::string_view name = VkToKeyName(vk);
    keysDown.push_back(name.empty() ? U8(u8"键码 ") + std::to_string(vk) : GbkToUtf8(name));
  }
  // These words go into the JSON as they are; the text form translates them further down.
  if (desktop.LeftButtonDown()) buttonsDown.emplace_back("left");
  if (desktop.RightButtonDown()) buttonsDown.emplace_back("right");
  const std::string startNote =
      unregisteredStart.empty()
          ? std::string()
          : U8(u8"启动热键 ") + GbkToUtf8(unregisteredStart) +
                U8(u8" 注册不了（不是键名或修饰键名，或者已被 Alt+P 或别的程序占用），它永远不会到来，运行不会开始");
  const std::string at = Seconds(stoppedAt);
  std::string note;
  // A run stopped by a refused write gets no note, as it is reported through ReportStdoutError
  // instead.
  if (reached == SimLimit::Steps)
    note = U8(u8"到了步数上限 ") + std::to_string(options.stepLimit) + U8(u8"（--step-limit），运行在第 ") +
           std::to_string(steps) + U8(u8" 步、虚拟时间 ") + at + U8(u8" 秒时被停下");
  if (reached == SimLimit::Wall)
    note = U8(u8"到了真实时间上限 ") + Seconds(options.wallLimitMs) + U8(u8" 秒（--wall-limit），运行在第 ") +
           std::to_string(steps) + U8(u8" 步、虚拟时间 ") + at + U8(u8" 秒时被停下");
  std::string out;
  // The JSON form ends with one more line, told apart from the call lines by its "end" key. Things
  // that did not occur are written as null, so the keys are the same in every run.
  if (options.json) {
    auto list = [](const std::vector<std::string>& items) {
      std::string text = "[";
      for (size_t i = 0; i < items.size(); ++i) text += (i ? "," : "") + Json(items[i]);
      return text + "]";
    };
    char head[64];
    snprintf(head, sizeof head, "{\"end\":{\"cursor\":[%d,%d],", cursor.x, cursor.y);
    out = std::string(head) + "\"trayHint\":" + Json(GbkToUtf8(desktop.TrayState().hint)) +
          ",\"trayVisible\":" + (desktop.TrayState().visible ? "true" : "false") +
          ",\"clipboard\":" + Json(GbkToUtf8(desktop.ClipboardText())) + ",\"windows\":" + list(windows) +
          ",\"processes\":" + list(processes) + ",\"deleted\":" + std::to_string(desktop.Trash().size()) +
          ",\"volume\":" + std::to_string(desktop.MixerState().level) +
          ",\"inputBlocked\":" + (desktop.InputBlocked() ? "true" : "false") +
          ",\"exitRequests\":" + std::to_string(desktop.ExitRequests().size()) +
          ",\"error\":" + (error.set ? Json(errorText) : std::string("null")) + ",\"keysDown\":" + list(keysDown) +
          ",\"buttonsDown\":" + list(buttonsDown) + ",\"programEnded\":" + (desktop.ProgramEnded() ? "true" : "false") +
          ",\"startHotkeyUnregistered\":" +
          (unregisteredStart.empty() ? std::string("null") : Json(GbkToUtf8(unregisteredStart))) +
          ",\"limit\":" + (note.empty() ? std::string("null") : Json(note)) + ",\"steps\":" + std::to_string(steps) +
          ",\"calls\":" + std::to_string(printer.Calls()) + "}}\n";
  } else {
    // The hidden mark is for an icon that exists but is not visible; a removed icon gets none.
    out = U8(u8"\n运行结束时：\n  光标 (") + std::to_string(cursor.x) + ", " + std::to_string(cursor.y) + ")\n" +
          U8(u8"  托盘提示“") + GbkToUtf8(desktop.TrayState().hint) + U8(u8"”") +
          (desktop.TrayState().visible || desktop.TrayState().removed ? "" : U8(u8"（图标已隐藏）")) + "\n" +
          U8(u8"  剪贴板“") + GbkToUtf8(desktop.ClipboardText()) + U8(u8"”\n");
    for (const std::string& w : windows) out += U8(u8"  窗口“") + w + U8(u8"”\n");
    for (const std::string& p : processes) out += U8(u8"  进程 ") + p + "\n";
    for (const std::string& t : desktop.Trash()) out += U8(u8"  已删除 ") + GbkToUtf8(t) + "\n";
    out += U8(u8"  音量 ") + std::to_string(desktop.MixerState().level) + "\n";
    if (desktop.InputBlocked()) out += U8(u8"  键盘和鼠标被锁住\n");
    for (uint32_t flags : desktop.ExitRequests())
      out += U8(u8"  请求关机或重启（标志 ") + std::to_string(flags) + U8(u8"）\n");
    if (!keysDown.empty() || !buttonsDown.empty()) {
      std::string held;
      for (const std::string& k : keysDown) held += (held.empty() ? "" : U8(u8"、")) + k;
      for (const std::string& b : buttonsDown)
        held += (held.empty() ? "" : U8(u8"、")) + (b == "left" ? U8(u8"鼠标左键") : U8(u8"鼠标右键"));
      out += U8(u8"  仍按着：") + held + "\n";
    }
    out += U8(u8"  ") + std::to_string(printer.Calls()) + U8(u8" 次调用，") + std::to_string(steps) +
           U8(u8" 步，虚拟时间 ") + at + U8(u8" 秒\n");
    if (desktop.ProgramEnded())
      out += U8(u8"程序结束了自己的进程（") + GbkToUtf8(desktop.OwnProcess().exeFile) + U8(u8"）\n");
    if (!startNote.empty()) out += U8(u8"注意：") + startNote + "\n";
    if (error.set) out += U8(u8"运行走了出错的路：") + errorText + "\n";
    if (!note.empty()) out += U8(u8"注意：") + note + "\n";
  }
  Say(stdout, out);
  // Tested first, because a log that could not be written makes the command fail however the
  // script fared.
  if (reached == SimLimit::Stopped) {
    ReportStdoutError(printer.Error());
    return 1;
  }
  if (!created) return 1;
  // A script error outranks a limit: a run that has both returns 1, not 3.
  if (error.set) return 1;
  return reached == SimLimit::None ? 0 : 3;
}

}  // namespace tamblo
