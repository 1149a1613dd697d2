// tamblo record: records the desktop into a package (tamblo-cli.exe on Windows).
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "recorder.h"
#include "tools/cli/commands.h"
#include "tools/input/encoding.h"
#include "tools/os/tool_error.h"
#include "tools/os/terminal.h"
#include "tools/os/tool_platform.h"

namespace tamblo {

namespace {

// Turns the command line of the record subcommand into a package file on disk. RecordCommand
// parses and checks the arguments, opens the output, blocks in RecordDesktop until the stop
// hotkey, then hands the events to RecordingOutput::Save. The output is opened before recording
// because a recording cannot be repeated, and Save tries two fallback places before it gives the
// events up. Console text and paths are UTF-8 while package text is code page 936, so strings are
// converted where the two meet. Problems below RecordCommand travel as ToolError and are reported
// there.
const char8_t kRecordHelp[] =
    u8"用法：tamblo record -o FILE [选项]\n"
    u8"\n"
    u8"录下鼠标按键的按下和弹起（连同光标的位置）、键盘按键的按下和弹起，以及\n"
    u8"它们之间的停顿，直到按下结束热键（它本身不录），然后写出 FILE：一个完整的\n"
    u8"脚本包，主段以 FILE 的文件名命名。用 tamblo pack 打包后运行，就会重复录下的\n"
    u8"操作。鼠标中键、侧键、滚轮和脚本里没有键名的按键不录，列在段的末尾。\n"
    u8"录的是 Windows 桌面：在 Windows 上以 tamblo-cli.exe 运行。\n"
    u8"\n"
    u8"  -o FILE           要写的脚本包（不能已经存在，除非给了 --force）\n"
    u8"  --until HOTKEY    结束录制的热键（默认 CTRL+F11）\n"
    u8"  --start HOTKEY    脚本包的启动热键（默认 CTRL+F5；也可以是 自启动、无）\n"
    u8"  --stop HOTKEY     脚本包的停止热键（默认 CTRL+F6；也可以是 无）\n"
    u8"  --min-pause MS    短于 MS 毫秒的停顿并入下一个延时（默认 50，至少 10）；\n"
    u8"                    延时取整到 10 毫秒\n"
    u8"  --max-pause MS    长于 MS 毫秒的延时缩短为 MS（默认不缩短）\n"
    u8"  --speed PERCENT   回放速度：200 快一倍，50 慢一倍（默认 100，即原速）\n"
    u8"  --screen          点击一律写成屏幕坐标（鼠标移至）；默认在窗口上的点击写成\n"
    u8"                    定位窗口[标题] 加 鼠标偏移，并先等那个窗口出现，窗口挪动后\n"
    u8"                    回放照样点在窗口里\n"
    u8"  --text            连续打出的字（字母、数字、空格、标点）写成 输入文字[…]；\n"
    u8"                    它经剪贴板粘贴，会改掉剪贴板，所以默认不用\n"
    u8"  --drag-steps N    拖动时按住按键移动的路径最多保留 N 个点（默认 8；0 只留终点）\n"
    u8"  --gbk             写成代码页 936（默认 UTF-8）\n"
    u8"  --force           覆盖已有的 FILE\n"
    u8"\n"
    u8"录制开始前就检查 FILE 能不能写（文件夹存在、可写，文件不存在或给了 --force）。\n"
    u8"最后写出仍失败时，录下的内容存进 FILE 旁边（或临时文件夹里）的 NAME.recoveredN.txt，\n"
    u8"并说出它在哪里。\n";

// The package name for the UTF-8 path `path`: "" also when its file name
// has a character code page 936 lacks.
std::string SectionNameOfUtf8Path(const std::string& path) {
  std::string gbk;
  size_t bad;
  // SectionNameOfFile steps over two-byte characters of code page 936, whose second byte can equal
  // a backslash, so it must be given converted bytes. "C:/r/demo.txt" gives "demo".
  return Utf8ToGbk(path, gbk, bad) ? SectionNameOfFile(gbk) : "";
}

}  // namespace

RecordingOutput::RecordingOutput(std::string path, bool gbk, bool replace) : path_(std::move(path)), gbk_(gbk) {
  // Reads path_, since path has been moved from. Checking the name first means a bad one throws
  // before the temporary file is created.
  if (SectionNameOfUtf8Path(path_).empty())
    throw ToolError(path_ + U8(u8"：文件名给不出段名（它是空的、前后有空白、是“结束”，或有代码页 936 没有的字）"));
  file_ = std::make_unique<OutputFile>(path_, false, replace);
}

RecordingOutput OpenRecordingOutput(const std::string& path, bool gbk, bool replace) {
  const size_t slash = path.find_last_of("/\\");
  if (slash != std::string::npos) {
    // A slash at index 0 is the root itself: "/a.txt" must test "/", not an empty string. A bare
    // file name has no slash and skips the folder check.
    const std::string folder = slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
    if (!PathExists(folder)) throw ToolError(folder + U8(u8"：文件夹不存在；录制前先建好它，或换一个 -o"));
  }
  try {
    return RecordingOutput(path, gbk, replace);
  } catch (const ToolError& e) {
    throw ToolError(std::string(e.what()) + U8(u8"（录制前检查：这里写不出录制文件）"));
  }
}

std::string RecoveryPath(const std::string& folder, const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string stem = name;
  // Only the last extension goes: "a.b.txt" becomes "a.b". A name whose only dot comes first, such
  // as ".txt", is kept whole so that the stem is not empty.
  if (const size_t dot = stem.rfind('.'); dot != std::string::npos && dot > 0) stem.resize(dot);
  // With "C:/r/demo.txt", an empty folder gives "C:/r/demo.recovered1.txt", and "/tmp" gives
  // "/tmp/demo.recovered1.txt".
  const std::string base = folder.empty() ? (slash == std::string::npos ? "" : path.substr(0, slash + 1))
                                          : folder + (folder.back() == '/' || folder.back() == '\\' ? "" : "/");
  for (int n = 1;; ++n) {
    const std::string candidate = base + stem + ".recovered" + std::to_string(n) + ".txt";
    if (!PathExists(candidate)) return candidate;
  }
}

// Call this once per object: file_ is reset on success and on failure alike. The options are a
// copy, so the name and note set here do not reach the caller.
RecordedPackage RecordingOutput::Save(const std::vector<InputEvent>& events, RecordingOptions options) {
  options.sectionName = SectionNameOfUtf8Path(path_);
  if (options.note.empty()) {
    char when[32];
    const time_t now = time(nullptr);
    strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", localtime(&now));
    options.note = std::string("录制于 ") + when;
  }
  RecordedPackage recorded = BuildRecordedPackage(events, options);
  // The package is built in code page 936, so the gbk form is written as it stands and the default
  // is converted. The recovery file receives these same bytes.
  const std::string bytes = gbk_ ? recorded.text : GbkToUtf8(recorded.text);
  // Kept outside the handler so that the first error can open the final message, whichever way the
  // recovery goes.
  std::string failure;
  try {
    file_->Write(bytes);
    file_->Commit();
    file_.reset();
    return recorded;
  } catch (const ToolError& e) {
    failure = e.what();
  }
  file_.reset();  // removes the temporary file
  // Beside the output first, then in the temporary folder.
  const char* temp = getenv("TEMP");
  if (!temp) temp = getenv("TMPDIR");
  for (const std::string& folder : {std::string(), std::string(temp ? temp : "/tmp")}) {
    const std::string recovery = RecoveryPath(folder, path_);
    // The flag lets the throw that reports the recovery file happen outside the try. Inside it,
    // the handler would swallow that ToolError and go on to the next folder.
    bool saved = false;
    try {
      OutputFile out(recovery, false, false);
      out.Write(bytes);
      out.Commit();
      saved = true;
    } catch (const ToolError&) {
      // the next place, if any
    }
    if (saved) throw ToolError(failure + U8(u8"；录下的内容保存在 ") + recovery);
  }
  throw ToolError(failure + U8(u8"；恢复文件也写不出，录下的内容丢失了"));
}

int RecordCommand(int argc, char** argv) {
  std::string out, until = "CTRL+F11";
  RecordingOptions options;
  bool gbk = false, force = false;
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    // Takes the next argument as it is, even one starting with a dash, and advances i so that the
    // loop does not read it as an option.
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) {
        return false;
      }
      into = argv[++i];
      return true;
    };
    auto needsValue = [&] { return UsageError("record", a + U8(u8" 后面要跟一个值"), kRecordHelp); };
    if (a == "--help" || a == "-h") {
      return PrintHelp(kRecordHelp);
    } else if (a == "-o" || a == "--output") {
      if (!value(out)) return needsValue();
    } else if (a == "--until") {
      if (!value(until)) return needsValue();
    } else if (a == "--start") {
      if (!value(options.startHotkey)) return needsValue();
    } else if (a == "--stop") {
      if (!value(options.stopHotkey)) return needsValue();
    } else if (a == "--min-pause") {
      std::string ms;
      if (!value(ms)) return needsValue();
      char* end = nullptr;
      const long v = strtol(ms.c_str(), &end, 10);
      if (ms.empty() || *end != '\0' || v < 10 || v > 60000) {
        return UsageError("record", U8(u8"--min-pause 是 10 到 60000 之间的毫秒数，不是 ") + ms);
      }
      // This also decides what counts as a click: at 50, a button released in place 40 ms after
      // its press merges into one click, while 60 ms keeps two statements. Shorter pauses are not
      // lost, as they add up until a delay is written.
      options.minPauseMs = static_cast<uint32_t>(v);
    } else if (a == "--max-pause" || a == "--speed" || a == "--drag-steps") {
      std::string number;
      if (!value(number)) return needsValue();
      char* end = nullptr;
      const long v = strtol(number.c_str(), &end, 10);
      // The lower limit of 10 for --max-pause matters because BuildRecordedPackage reads 0 as no
      // cap.
      const long lo = a == "--max-pause" ? 10 : a == "--speed" ? 10 : 0;
      const long hi = a == "--max-pause" ? 600000 : a == "--speed" ? 1000 : 1000;
      // The empty test is needed for --drag-steps, where strtol would turn an empty argument into
      // an acceptable 0. Requiring the end of the string refuses "8x", and an overflowing number
      // saturates beyond the limits.
      if (number.empty() || *end != '\0' || v < lo || v > hi) {
        return UsageError("record", a + U8(u8" 是 ") + std::to_string(lo) + U8(u8" 到 ") + std::to_string(hi) +
                                        U8(u8" 之间的整数，不是 ") + number);
      }
      if (a == "--max-pause") options.maxPauseMs = static_cast<uint32_t>(v);
      // Delays are scaled before the cap applies: at 200, a 1000 ms pause is written as 500 ms,
      // and only then compared with maxPauseMs.
      if (a == "--speed") options.speedPercent = static_cast<uint32_t>(v);
      if (a == "--drag-steps") options.dragSteps = static_cast<int>(v);
    } else if (a == "--screen") {
      options.windowRelative = false;
    } else if (a == "--text") {
      options.text = true;
    } else if (a == "--gbk") {
      gbk = true;
    } else if (a == "--force") {
      force = true;
    } else {
      return UsageError("record", U8(u8"多余的参数：") + a, kRecordHelp);
    }
  }
  if (out.empty()) {
    return UsageError("record", U8(u8"缺少 -o FILE"), kRecordHelp);
  }
  // Arguments arrive as UTF-8; scripts are code page 936.
  for (std::string* text : {&options.startHotkey, &options.stopHotkey}) {
    std::string converted;
    size_t bad;
    // Text that cannot be converted stays unchanged and is left to the HotkeyProblem check below.
    if (Utf8ToGbk(*text, converted, bad)) *text = converted;
  }
  Hotkey stop;
  if (!ParseHotkey(until, stop)) {
    return UsageError("record",
                      U8(u8"--until ") + until + U8(u8" 不是热键（写成 CTRL+F11、SHIFT+F2、ALT+F12 或 F9 这样）"));
  }
  // The flag marks the start hotkey, the only one that may be the auto-start word. HotkeyProblem
  // answers in code page 936, hence the conversion for the console.
  for (auto [text, start] : {std::pair{&options.startHotkey, true}, std::pair{&options.stopHotkey, false}}) {
    const std::string problem = HotkeyProblem(*text, start);
    if (!problem.empty()) {
      return UsageError("record", std::string(start ? "--start：" : "--stop：") + GbkToUtf8(problem));
    }
  }
  if (SectionNameOfUtf8Path(out).empty()) {
    return UsageError("record", out + U8(u8"：文件名给不出段名"));
  }
  if (!force && PathExists(out)) {
    return Failure("record", ToolError(out + U8(u8"：已经存在；要覆盖它请加 --force")));
  }
  try {
    RecordingOutput output = OpenRecordingOutput(out, gbk, force);
    // The prompt is a callback so that it appears once the hooks are in place, when input is
    // already being recorded.
    const std::vector<InputEvent> events = RecordDesktop(stop, [&] {
      Say(stderr, U8(u8"tamblo record：正在录制；按 ") + until + U8(u8" 结束\n"));
      fflush(stderr);
    });
    const RecordedPackage recorded = output.Save(events, options);
    // The two numbers need not match: events counts raw input, including what is left out, and a
    // press and release may become one statement.
    Say(stderr, U8(u8"tamblo record：已写出 ") + out + U8(u8"（") + std::to_string(events.size()) + U8(u8" 个事件，") +
                    std::to_string(recorded.statements) + U8(u8" 行语句）\n"));
    for (const std::string& left : recorded.leftOut)
      Say(stderr, U8(u8"tamblo record：未录下：") + GbkToUtf8(left) + "\n");
  } catch (const ToolError& e) {
    // A recording rescued to a recovery file also ends here, because Save throws after writing it;
    // the message says where it is.
    return Failure("record", e);
  }
  return 0;
}

}  // namespace tamblo
