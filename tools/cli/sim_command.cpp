// tamblo sim: runs a package's main section on the simulated desktop, set
// up and driven by a scenario given as options, and prints every call the
// runner makes, then the desktop as the run left it.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "commands.h"
#include "tools/input/encoding.h"
#include "host/host.h"
#include "host/sim_session.h"
#include "platform/sim/sim_desktop.h"
#include "script/key_names.h"
#include "script/statement_forms.h"
#include "tools/input/script_source.h"
#include "tools/input/subject.h"
#include "tools/os/terminal.h"
#include "tools/os/tool_platform.h"

namespace tamblo {

namespace {

const char8_t kSimHelp[] =
    u8"用法：tamblo sim FILE [选项]\n"
    u8"\n"
    u8"在模拟的桌面上运行 FILE（打包好的程序，或代码页 936、UTF-8 的脚本）的主段，\n"
    u8"边运行边列出它的每一次调用和虚拟时间，最后列出运行留下的桌面。真实的桌面\n"
    u8"不受影响。运行的开始和打包好的程序一样：头行写着 自启动 就自己开始，否则在\n"
    u8"0.5 秒时按它的启动热键（没有就直接开始；启动热键注册不了时不开始，并且说明）。\n"
    u8"时间到了像停止热键那样停止运行，脚本按着的键和鼠标键仍然按着（用 --press 给的\n"
    u8"Alt+P 会松开它们）。模拟的程序是 C:\\NAME.exe（NAME 取自 FILE）：它的进程在进程\n"
    u8"列表里，结束它就结束程序；相对路径相对于当前目录 C:\\。\n"
    u8"\n"
    u8"桌面：\n"
    u8"  --screen WxH                  屏幕大小（默认 1280x1024，每边 1..16384）\n"
    u8"  --paint L,T,R,B=BBGGRR        把一个矩形（不含右边和下边）涂成运行程序写法的\n"
    u8"                                颜色；超出屏幕的部分不涂\n"
    u8"  --window TITLE[@L,T,R,B]      一个顶层窗口（可以重复）\n"
    u8"  --process NAME                一个正在运行的进程（可以重复）\n"
    u8"  --file PATH, --dir PATH       一个已有的文件或目录（可以重复）\n"
    u8"  --drives LETTERS              有哪些盘（默认 C）\n"
    u8"  --cwd DIR                     当前目录，相对路径和只有通配符的路径相对于它\n"
    u8"                                （默认 C:\\）\n"
    u8"  --clipboard-held              剪贴板被别的程序占着\n"
    u8"  --mixer LEVEL | --no-mixer    主音量 0..65535，或者没有混音设备\n"
    u8"  --cursor X,Y                  光标开始的位置\n"
    u8"  --start \"YYYY-MM-DD hh:mm:ss\" 开始时的本地时间（默认 2026-01-01 00:00:00）\n"
    u8"事件（T 是虚拟的秒数）：\n"
    u8"  --press T:KEYS                按一个热键，例如 2.5:ctrl+F6 或 1:alt+p\n"
    u8"  --key T:NAME                  按下又放开一个键（当单击 看得到）\n"
    u8"  --tray-click T                左键单击托盘图标\n"
    u8"  --box-open MS                 消息框和信息窗口开着 MS 毫秒（0..86400000）\n"
    u8"上限：\n"
    u8"  --time SECONDS                停止运行之前的虚拟秒数（默认 60，最多 10000000）\n"
    u8"  --wall-limit SECONDS          真实时间的上限（默认 10 秒）\n"
    u8"  --step-limit N                步数上限（默认 50000000）；一步是运行程序的一次\n"
    u8"                                消息处理：每行一次，等待时约每毫秒一次\n"
    u8"输出：\n"
    u8"  --clock                       也列出 GetTickCount、Sleep 和消息处理\n"
    u8"  --json                        输出 JSON 行而不是文字\n"
    u8"  --encoding ENC                按 ENC（utf-8 或 gbk）读取脚本，不自动判断\n"
    u8"\n"
    u8"退出状态：0 运行正常结束；1 运行走了出错的路、文件读不了或输出写不成；2 用法\n"
    u8"不对；3 到了真实时间或步数的上限，运行被停下。\n";

std::string Json(const std::string& utf8) { return JsonQuoted(utf8); }

// Whole decimal integers in [min, max]: no blanks, no trailing text, no
// wrap-around ("abc" is no level 0, 99999999999 is no screen width).
bool ParseInt(std::string_view text, long long min, long long max, long long& value) {
  if (text.empty() || text.size() > 20) return false;
  const std::string t(text);
  if (!(t[0] == '-' || t[0] == '+' || (t[0] >= '0' && t[0] <= '9'))) return false;
  char* end = nullptr;
  errno = 0;
  value = strtoll(t.c_str(), &end, 10);
  return errno == 0 && end && *end == '\0' && value >= min && value <= max;
}

bool ParseInt32(std::string_view text, int32_t& value) {
  long long v;
  if (!ParseInt(text, INT32_MIN, INT32_MAX, v)) return false;
  value = static_cast<int32_t>(v);
  return true;
}

// A finite decimal number of seconds in [0, max] (no nan, inf or hex), as
// whole milliseconds; a positive number under half a millisecond is 1 ms, so
// that "--time 0.0001" is not refused as if it were 0.
bool ParseSeconds(std::string_view text, double max, uint64_t& ms) {
  if (text.empty() || text.size() > 32) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-')) return false;
  }
  const std::string t(text);
  char* end = nullptr;
  const double v = strtod(t.c_str(), &end);
  if (!end || *end != '\0' || !std::isfinite(v) || v < 0 || v > max) return false;
  ms = std::max<uint64_t>(static_cast<uint64_t>(v * 1000 + 0.5), v > 0 ? 1 : 0);
  return true;
}

// "A,B" or "A,B,C,D" of whole 32-bit numbers.
bool ParseInts(std::string_view text, int32_t* out, int count) {
  for (int k = 0; k < count; ++k) {
    const size_t comma = k + 1 < count ? text.find(',') : std::string_view::npos;
    if (k + 1 < count && comma == std::string_view::npos) return false;
    if (!ParseInt32(text.substr(0, comma), out[k])) return false;
    if (comma != std::string_view::npos) text.remove_prefix(comma + 1);
  }
  return true;
}

bool ParseRect(std::string_view text, ScreenRect& r) {
  int32_t v[4];
  if (!ParseInts(text, v, 4)) return false;
  r = {v[0], v[1], v[2], v[3]};
  return true;
}

// "YYYY-MM-DD hh:mm:ss", a date that exists, in the range a Windows
// SYSTEMTIME holds.
bool ParseStart(const std::string& text, int* start) {
  int used = 0;
  if (text.size() != 19 ||
      sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%n", &start[0], &start[1], &start[2], &start[3], &start[4],
             &start[5], &used) != 6 ||
      used != 19)
    return false;
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18}) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  if (start[0] < 1601 || !IsRealDate(start[0], start[1], start[2])) return false;
  return start[3] <= 23 && start[4] <= 59 && start[5] <= 59;
}

// "ctrl+F6": modifier flags and a virtual-key code.
bool ParseKeys(const std::string& text, uint32_t& mods, uint32_t& vk) {
  mods = 0;
  size_t start = 0;
  std::string key;
  for (;;) {
    const size_t plus = text.find('+', start);
    std::string part = text.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
    std::string upper = part;
    for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    if (plus == std::string::npos) {
      key = part.size() == 1 ? upper : part;
      break;
    }
    if (upper == "CTRL")
      mods |= win::kModControl;
    else if (upper == "ALT")
      mods |= win::kModAlt;
    else if (upper == "SHIFT")
      mods |= win::kModShift;
    else
      return false;
    start = plus + 1;
  }
  std::string gbk;
  size_t badOffset;
  if (!Utf8ToGbk(key, gbk, badOffset)) return false;
  const int32_t code = KeyNameToVk(gbk);
  if (code == kNoKeyCode || code == 0) return false;
  vk = static_cast<uint32_t>(code);
  return true;
}

// Where the call log goes while the run goes on: a line per call on
// standard output, written as it is made.
class LogPrinter {
 public:
  explicit LogPrinter(bool json) : json_(json) {}
  // False once standard output has refused a write.
  bool Print(const SimCall& call) {
    line_.clear();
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
    ++calls_;
    if (fwrite(line_.data(), 1, line_.size(), stdout) == line_.size()) return true;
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

// Where the simulated program's own file lies in the simulated files.
constexpr const char* kPackagePath = "\\\\tamblo-sim\\package\\program.exe";

// Milliseconds as seconds, without trailing zeros: 10000 is "10", 1500 "1.5".
std::string Seconds(uint64_t ms) {
  char buffer[32];
  snprintf(buffer, sizeof buffer, "%llu.%03llu", static_cast<unsigned long long>(ms / 1000),
           static_cast<unsigned long long>(ms % 1000));
  std::string text = buffer;
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text;
}

// The name the packaged program would have: FILE's name, its extension
// made .exe ("demo.txt" -> "demo.exe"), in code page 936.
std::string SimulatedExeName(const std::string& file) {
  std::string name = file.substr(file.find_last_of("/\\") + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  std::string gbk;
  size_t badOffset;
  if (!Utf8ToGbk(name, gbk, badOffset)) gbk = name;
  return gbk + ".exe";
}

}  // namespace

int SimCommand(int argc, char** argv) {
  std::string file;
  uint64_t limit = 60'000;  // virtual milliseconds before the run is stopped
  uint64_t wallLimitMs = 10'000;
  long long stepLimit = 50'000'000;
  bool clock = false, json = false;
  int start[6] = {2026, 1, 1, 0, 0, 0};
  SourceEncoding encoding = SourceEncoding::Auto;
  SimDesktop desktop;
  struct Press {
    uint64_t at;
    uint32_t mods, vk;
  };
  std::vector<Press> presses, keys;
  std::vector<uint64_t> clicks;
  std::vector<std::pair<ScreenRect, uint32_t>> paints;
  auto bad = [](const std::string& what, bool help = false) {
    return UsageError("sim", what, help ? kSimHelp : nullptr);
  };
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    const std::string v = hasValue ? argv[i + 1] : "";
    if (a == "--help" || a == "-h") {
      return PrintHelp(kSimHelp);
    } else if (a == "--clock") {
      clock = true;
    } else if (a == "--json") {
      json = true;
    } else if (a == "--clipboard-held") {
      desktop.HoldClipboardElsewhere(true);
    } else if (a == "--no-mixer") {
      desktop.MixerState().devices = 0;
    } else if (!a.empty() && a[0] == '-' && !hasValue) {
      return bad(U8(u8"选项 ") + a + U8(u8" 要跟一个值，或者没有这个选项"), true);
    } else if (a == "--time") {
      if (!ParseSeconds(v, 1e7, limit) || limit == 0)
        return bad(U8(u8"--time 要一个大于 0、最多 10000000 的秒数，不是 ") + v);
      ++i;
    } else if (a == "--wall-limit") {
      if (!ParseSeconds(v, 86400, wallLimitMs) || wallLimitMs == 0)
        return bad(U8(u8"--wall-limit 要一个大于 0、最多 86400 的秒数，不是 ") + v);
      ++i;
    } else if (a == "--step-limit") {
      if (!ParseInt(v, 1, 1'000'000'000'000LL, stepLimit))
        return bad(U8(u8"--step-limit 要一个 1..1000000000000 的整数，不是 ") + v);
      ++i;
    } else if (a == "--encoding") {
      if (!ParseEncoding(v, encoding)) return bad(U8(u8"--encoding 只能是 utf-8 或 gbk，不是 ") + v);
      ++i;
    } else if (a == "--start") {
      if (!ParseStart(v, start)) return bad(U8(u8"--start 要一个真实的时间 \"YYYY-MM-DD hh:mm:ss\"，不是 ") + v);
      ++i;
    } else if (a == "--screen") {
      const size_t x = v.find('x');
      long long w, h;
      if (x == std::string::npos || !ParseInt(std::string_view(v).substr(0, x), 1, 16384, w) ||
          !ParseInt(std::string_view(v).substr(x + 1), 1, 16384, h))
        return bad(U8(u8"--screen 要 WxH，每边 1..16384，不是 ") + v);
      desktop.SetScreenSize(static_cast<int32_t>(w), static_cast<int32_t>(h));
      ++i;
    } else if (a == "--paint") {
      ScreenRect r;
      const size_t eq = v.find('=');
      long long colour = 0;
      const std::string hex = eq == std::string::npos ? "" : v.substr(eq + 1);
      char* end = nullptr;
      if (!hex.empty() && hex.size() <= 6 && isxdigit(static_cast<unsigned char>(hex[0])))
        colour = strtoll(hex.c_str(), &end, 16);
      if (eq == std::string::npos || !ParseRect(std::string_view(v).substr(0, eq), r) || !end || *end != '\0')
        return bad(U8(u8"--paint 要 L,T,R,B=BBGGRR，不是 ") + v);
      // Painted once the screen's size is known, clipped to it.
      paints.push_back({r, static_cast<uint32_t>(colour)});
      ++i;
    } else if (a == "--window") {
      const size_t at = v.rfind('@');
      ScreenRect r{100, 100, 500, 400};
      std::string title = v;
      if (at != std::string::npos && ParseRect(std::string_view(v).substr(at + 1), r)) title = v.substr(0, at);
      std::string gbk;
      size_t badOffset;
      if (!Utf8ToGbk(title, gbk, badOffset)) return bad(U8(u8"--window：标题不是 UTF-8，或在代码页 936 里写不出"));
      desktop.AddWindow(gbk, r);
      ++i;
    } else if (a == "--process" || a == "--file" || a == "--dir") {
      std::string gbk;
      size_t badOffset;
      if (!Utf8ToGbk(v, gbk, badOffset)) return bad(a + U8(u8"：名字不是 UTF-8，或在代码页 936 里写不出"));
      if (a == "--process")
        desktop.AddProcess(gbk);
      else
        desktop.AddFile(gbk, a == "--dir" ? 0x10 : 0x20);
      ++i;
    } else if (a == "--drives") {
      uint32_t drives = 0;
      for (char c : v) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c < 'A' || c > 'Z') return bad(U8(u8"--drives 要盘符，例如 CD，不是 ") + v);
        drives |= 1u << (c - 'A');
      }
      if (drives == 0) return bad(U8(u8"--drives 要至少一个盘符"));
      desktop.SetLogicalDrives(drives);
      ++i;
    } else if (a == "--cwd") {
      std::string gbk;
      size_t badOffset;
      if (!Utf8ToGbk(v, gbk, badOffset)) return bad(U8(u8"--cwd：文件夹不是 UTF-8，或在代码页 936 里写不出"));
      const bool absolute = gbk.size() >= 3 && gbk[1] == ':' && gbk[2] == '\\' &&
                            ((gbk[0] >= 'A' && gbk[0] <= 'Z') || (gbk[0] >= 'a' && gbk[0] <= 'z'));
      if (!absolute) return bad(U8(u8"--cwd 要一个带盘符的文件夹，例如 C:\\W，不是 ") + v);
      desktop.SetCurrentDirectory(gbk);
      ++i;
    } else if (a == "--mixer") {
      long long level;
      if (!ParseInt(v, 0, 65535, level)) return bad(U8(u8"--mixer 要一个 0..65535 的整数，不是 ") + v);
      desktop.MixerState().level = static_cast<uint16_t>(level);
      ++i;
    } else if (a == "--cursor") {
      int32_t xy[2];
      if (!ParseInts(v, xy, 2)) return bad(U8(u8"--cursor 要 X,Y，不是 ") + v);
      desktop.SetCursorPos(xy[0], xy[1]);
      ++i;
    } else if (a == "--press" || a == "--key") {
      const size_t colon = v.find(':');
      Press p{};
      if (colon == std::string::npos || !ParseSeconds(std::string_view(v).substr(0, colon), 1e7, p.at) ||
          !ParseKeys(v.substr(colon + 1), p.mods, p.vk))
        return bad(a + U8(u8" 要 T:KEYS，例如 2.5:ctrl+F6，不是 ") + v);
      (a == "--press" ? presses : keys).push_back(p);
      ++i;
    } else if (a == "--tray-click") {
      uint64_t at;
      if (!ParseSeconds(v, 1e7, at)) return bad(U8(u8"--tray-click 要一个秒数，不是 ") + v);
      clicks.push_back(at);
      ++i;
    } else if (a == "--box-open") {
      long long ms;
      if (!ParseInt(v, 0, 86'400'000, ms)) return bad(U8(u8"--box-open 要 0..86400000 毫秒，不是 ") + v);
      desktop.SetMessageBoxOpenMs(static_cast<uint64_t>(ms));
      desktop.SetInformationDialogOpenMs(static_cast<uint64_t>(ms));
      ++i;
    } else if (!a.empty() && a[0] == '-') {
      return bad(U8(u8"没有这个选项：") + a, true);
    } else if (file.empty()) {
      file = a;
    } else {
      return bad(U8(u8"只能运行一个文件"));
    }
  }
  if (file.empty()) return bad(U8(u8"要有一个文件"), true);
  for (const auto& [rect, colour] : paints) desktop.FillScreen(rect, colour);

  std::string packagedFile;
  try {
    Subject subject = LoadSubject(file, encoding, true);
    // A packaged program is served as it is, byte for byte; a script as the
    // package text alone with its length, which the runner reads the same.
    if (subject.packaged) {
      packagedFile = std::move(subject.file);
    } else {
      packagedFile = std::move(subject.text);
      AppendPackageLength(packagedFile);
    }
  } catch (const ToolError& e) {
    return Failure("sim", e);
  }

  static char outputBuffer[1 << 16];
  setvbuf(stdout, outputBuffer, _IOFBF, sizeof outputBuffer);
  LogPrinter printer(json);
  desktop.ClearLog();
  // The package is served from the simulated files, at a path no script
  // statement reaches: the desktop a script sees holds what the options
  // describe, and nothing else.
  desktop.SetExecutablePath(kPackagePath);
  // The program reading its own package is no statement of the script.
  desktop.SetLogFileReads(false);
  desktop.SetOwnExeFile(SimulatedExeName(file));
  desktop.SetLogClockAndPump(clock);
  desktop.SetLocalStart(start[0], start[1], start[2], start[3], start[4], start[5]);
  SimSession session(desktop, std::move(packagedFile));
  Host& host = session.GetHost();
  desktop.SetLogSink([&](const SimCall& call) {
    if (!printer.Print(call)) session.Stop(SimLimit::Stopped);
  });
  SimScenario scenario;
  scenario.startAsAUserWould = true;
  for (const Press& p : presses) scenario.hotkeys.push_back({p.at, p.mods, p.vk});
  for (const Press& k : keys) {
    scenario.keyEvents.push_back({k.at, k.vk, true});
    scenario.keyEvents.push_back({k.at + 50, k.vk, false});
  }
  scenario.trayClicks = clicks;
  scenario.timeLimitMs = limit;
  scenario.stepLimit = static_cast<uint64_t>(stepLimit);
  scenario.wallLimitMs = wallLimitMs;
  scenario.wallClockMs = MonotonicMs;
  const SimResult result = session.Run(scenario);
  const bool created = result.created;
  // Stopped by the session's caller: here, only when the output refused a write.
  const SimLimit reached = result.reached;
  const std::string& unregisteredStart = result.unregisteredStart;
  const uint64_t steps = result.steps, stoppedAt = result.stoppedAt;
  // The end state is read without adding to the log.
  desktop.SetLogSink(nullptr);
  desktop.SetLogging(false);
  const RunContext::RunErrorReport& error = host.Context().lastError;
  std::string errorText;
  if (error.set) {
    const long long line = error.origin >= 0 ? error.origin + error.position + 1 : error.position + 1;
    errorText = U8(u8"第 ") + std::to_string(line) + U8(u8" 行“") + GbkToUtf8(error.line) + U8(u8"”：") +
                GbkToUtf8(error.message);
  }
  const ScreenPoint cursor = desktop.Cursor();
  std::vector<std::string> windows, processes;
  for (const SimWindow& sw : desktop.Windows()) {
    if (sw.handle != SimDesktop::kHostWindow)
      windows.push_back(GbkToUtf8(sw.title) + (sw.visible ? "" : U8(u8"（隐藏）")));
  }
  for (const SimProcess& p : desktop.Processes()) processes.push_back(GbkToUtf8(p.exeFile));
  // Keys and buttons still down: what a script pressed and never released.
  std::vector<std::string> keysDown, buttonsDown;
  for (uint8_t vk : desktop.KeysDown()) {
    const std::string_view name = VkToKeyName(vk);
    keysDown.push_back(name.empty() ? U8(u8"键码 ") + std::to_string(vk) : GbkToUtf8(name));
  }
  if (desktop.LeftButtonDown()) buttonsDown.emplace_back("left");
  if (desktop.RightButtonDown()) buttonsDown.emplace_back("right");
  const std::string startNote =
      unregisteredStart.empty()
          ? std::string()
          : U8(u8"启动热键 ") + GbkToUtf8(unregisteredStart) +
                U8(u8" 注册不了（不是键名或修饰键名，或者已被 Alt+P 或别的程序占用），它永远不会到来，运行不会开始");
  const std::string at = Seconds(stoppedAt);
  std::string note;
  if (reached == SimLimit::Steps)
    note = U8(u8"到了步数上限 ") + std::to_string(stepLimit) + U8(u8"（--step-limit），运行在第 ") +
           std::to_string(steps) + U8(u8" 步、虚拟时间 ") + at + U8(u8" 秒时被停下");
  if (reached == SimLimit::Wall)
    note = U8(u8"到了真实时间上限 ") + Seconds(wallLimitMs) + U8(u8" 秒（--wall-limit），运行在第 ") +
           std::to_string(steps) + U8(u8" 步、虚拟时间 ") + at + U8(u8" 秒时被停下");
  std::string out;
  if (json) {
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
  if (reached == SimLimit::Stopped) {
    ReportStdoutError(printer.Error());
    return 1;
  }
  if (!created) return 1;
  if (error.set) return 1;
  return reached == SimLimit::None ? 0 : 3;
}

}  // namespace tamblo
