// tamblo record: records the desktop into a package (tamblo-cli.exe on Windows).
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "recorder.h"
#include "tools/commands.h"
#include "tools/encoding.h"
#include "tools/script_source.h"
#include "tools/tool_platform.h"

namespace tamblo {

namespace {

const char kRecordHelp[] =
    "usage: tamblo record -o FILE [options]\n"
    "\n"
    "Records mouse button presses and releases (with the cursor's position),\n"
    "key presses and releases, and the pauses between them, until the stop\n"
    "hotkey (not recorded), and writes FILE: a complete package whose main\n"
    "section is named after FILE. Pack it with tamblo pack and run it to repeat\n"
    "the recording. Middle and side buttons, the wheel and keys that have no key\n"
    "name in scripts are left out and listed at the end of the section.\n"
    "Records the Windows desktop: run it as tamblo-cli.exe on Windows.\n"
    "\n"
    "  -o FILE           the package to write (it must not exist, unless --force)\n"
    "  --until HOTKEY    the hotkey that ends the recording (default CTRL+F11)\n"
    "  --start HOTKEY    the package's start hotkey (default CTRL+F5; also 自启动, 无)\n"
    "  --stop HOTKEY     the package's stop hotkey (default CTRL+F6; also 无)\n"
    "  --min-pause MS    pauses shorter than MS are merged into the next delay\n"
    "                    (default 50, at least 10); delays are rounded to 10 ms\n"
    "  --gbk             write code page 936 (default UTF-8)\n"
    "  --force           overwrite FILE\n";

bool FileExists(const std::string& path) {
  if (FILE* f = fopen(path.c_str(), "rb")) {
    fclose(f);
    return true;
  }
  return false;
}

}  // namespace

RecordedPackage SaveRecording(const std::string& path, const std::vector<InputEvent>& events, RecordingOptions options,
                              bool gbk, bool replace) {
  options.sectionName = SectionNameOfFile(path);
  if (options.sectionName.empty())
    throw ToolError(path + ": the file name gives no section name (it is empty, has blanks around it, or is 结束)");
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
        fprintf(stderr, "tamblo record: %s needs a value\n", a.c_str());
        return false;
      }
      into = argv[++i];
      return true;
    };
    if (a == "--help" || a == "-h") {
      fputs(kRecordHelp, stdout);
      return 0;
    } else if (a == "-o" || a == "--output") {
      if (!value(out)) return 2;
    } else if (a == "--until") {
      if (!value(until)) return 2;
    } else if (a == "--start") {
      if (!value(options.startHotkey)) return 2;
    } else if (a == "--stop") {
      if (!value(options.stopHotkey)) return 2;
    } else if (a == "--min-pause") {
      std::string ms;
      if (!value(ms)) return 2;
      char* end = nullptr;
      const long v = strtol(ms.c_str(), &end, 10);
      if (ms.empty() || *end != '\0' || v < 10 || v > 60000) {
        fprintf(stderr, "tamblo record: --min-pause takes milliseconds from 10 to 60000, not %s\n", ms.c_str());
        return 2;
      }
      options.minPauseMs = static_cast<uint32_t>(v);
    } else if (a == "--gbk") {
      gbk = true;
    } else if (a == "--force") {
      force = true;
    } else {
      fprintf(stderr, "tamblo record: unexpected argument %s\n%s", a.c_str(), kRecordHelp);
      return 2;
    }
  }
  if (out.empty()) {
    fprintf(stderr, "tamblo record: -o FILE is missing\n%s", kRecordHelp);
    return 2;
  }
#ifndef _WIN32
  // Arguments arrive as UTF-8 here; scripts are code page 936.
  for (std::string* text : {&options.startHotkey, &options.stopHotkey}) {
    std::string converted;
    size_t bad;
    if (Utf8ToGbk(*text, converted, bad)) *text = converted;
  }
#endif
  Hotkey stop;
  if (!ParseHotkey(until, stop)) {
    fprintf(stderr, "tamblo record: --until %s is no hotkey (write it as CTRL+F11, SHIFT+F2, ALT+F12 or F9)\n",
            until.c_str());
    return 2;
  }
  for (auto [text, start] : {std::pair{&options.startHotkey, true}, std::pair{&options.stopHotkey, false}}) {
    const std::string problem = HotkeyProblem(*text, start);
    if (!problem.empty()) {
      fprintf(stderr, "tamblo record: %s %s\n", start ? "--start:" : "--stop:", GbkToUtf8(problem).c_str());
      return 2;
    }
  }
  if (SectionNameOfFile(out).empty()) {
    fprintf(stderr, "tamblo record: %s: the file name gives no section name\n", out.c_str());
    return 2;
  }
  if (!force && FileExists(out)) {
    fprintf(stderr, "tamblo record: %s exists; use --force to overwrite it\n", out.c_str());
    return 1;
  }
  try {
    const std::vector<InputEvent> events = RecordDesktop(stop, [&] {
      fprintf(stderr, "tamblo record: recording; press %s to stop\n", until.c_str());
      fflush(stderr);
    });
    const RecordedPackage recorded = SaveRecording(out, events, options, gbk, force);
#ifdef _WIN32
    const std::string shownPath = GbkToUtf8(out);  // arguments arrive in the system code page
#else
    const std::string& shownPath = out;
#endif
    fprintf(stderr, "tamblo record: wrote %s (%d statements from %zu events)\n", shownPath.c_str(), recorded.statements,
            events.size());
    for (const std::string& left : recorded.leftOut)
      fprintf(stderr, "tamblo record: left out: %s\n", GbkToUtf8(left).c_str());
  } catch (const ToolError& e) {
    fprintf(stderr, "tamblo record: %s\n", e.what());
    return 1;
  }
  return 0;
}

}  // namespace tamblo
