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
    u8"  --gbk             写成代码页 936（默认 UTF-8）\n"
    u8"  --force           覆盖已有的 FILE\n";

// The package name for the UTF-8 path `path`: "" also when its file name
// has a character code page 936 lacks.
std::string SectionNameOfUtf8Path(const std::string& path) {
  std::string gbk;
  size_t bad;
  return Utf8ToGbk(path, gbk, bad) ? SectionNameOfFile(gbk) : "";
}

}  // namespace

RecordedPackage SaveRecording(const std::string& path, const std::vector<InputEvent>& events, RecordingOptions options,
                              bool gbk, bool replace) {
  options.sectionName = SectionNameOfUtf8Path(path);
  if (options.sectionName.empty())
    throw ToolError(path + U8(u8"：文件名给不出段名（它是空的、前后有空白、是“结束”，或有代码页 936 没有的字）"));
  if (options.note.empty()) {
    char when[32];
    const time_t now = time(nullptr);
    strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", localtime(&now));
    options.note = std::string("录制于 ") + when;
  }
  RecordedPackage recorded = BuildRecordedPackage(events, options);
  OutputFile output(path, false, replace);
  output.Write(gbk ? recorded.text : GbkToUtf8(recorded.text));
  output.Commit();
  return recorded;
}

int RecordCommand(int argc, char** argv) {
  std::string out, until = "CTRL+F11";
  RecordingOptions options;
  bool gbk = false, force = false;
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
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
      options.minPauseMs = static_cast<uint32_t>(v);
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
    if (Utf8ToGbk(*text, converted, bad)) *text = converted;
  }
  Hotkey stop;
  if (!ParseHotkey(until, stop)) {
    return UsageError("record",
                      U8(u8"--until ") + until + U8(u8" 不是热键（写成 CTRL+F11、SHIFT+F2、ALT+F12 或 F9 这样）"));
  }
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
    const std::vector<InputEvent> events = RecordDesktop(stop, [&] {
      Say(stderr, U8(u8"tamblo record：正在录制；按 ") + until + U8(u8" 结束\n"));
      fflush(stderr);
    });
    const RecordedPackage recorded = SaveRecording(out, events, options, gbk, force);
    Say(stderr, U8(u8"tamblo record：已写出 ") + out + U8(u8"（") + std::to_string(events.size()) + U8(u8" 个事件，") +
                    std::to_string(recorded.statements) + U8(u8" 行语句）\n"));
    for (const std::string& left : recorded.leftOut)
      Say(stderr, U8(u8"tamblo record：未录下：") + GbkToUtf8(left) + "\n");
  } catch (const ToolError& e) {
    return Failure("record", e);
  }
  return 0;
}

}  // namespace tamblo
