// tamblo check, tamblo info and tamblo unpack.
#include <cstdio>
#include <string>

#include "check.h"
#include "commands.h"
#include "encoding.h"
#include "script/key_names.h"
#include "script/statement_text.h"
#include "script_source.h"
#include "subject.h"
#include "ui/information_dialog.h"

namespace tamblo {

namespace {

const char kCheckHelp[] =
    "usage: tamblo check FILE [--quiet]\n"
    "\n"
    "Checks FILE (a packaged runner or a script in code page 936 or UTF-8) for the\n"
    "places where the runner will silently go wrong or do nothing, and prints\n"
    "FILE:LINE: level code: message lines, then a summary. Exit status: 0 when\n"
    "there is no error, 1 when there are errors, 2 on bad usage.\n"
    "\n"
    "  --quiet   leave out the information lines (level 提示)\n";

const char kInfoHelp[] =
    "usage: tamblo info FILE\n"
    "\n"
    "Prints what the information dialog of FILE shows (its seven rows, the author\n"
    "and the usage text), its sections with their line ranges, and the hotkeys\n"
    "with the codes they register.\n";

const char kUnpackHelp[] =
    "usage: tamblo unpack FILE [-o SCRIPT] [--gbk]\n"
    "\n"
    "Extracts the script package of the packaged runner FILE as a UTF-8 script\n"
    "(code page 936 with --gbk), to SCRIPT or to standard output. SCRIPT must not\n"
    "exist yet.\n";

void Print(const std::string& gbk) { fputs(GbkToUtf8(gbk).c_str(), stdout); }

std::string Hotkey(Text text, int32_t& mods, int32_t& vk) {
  const int plus = P(text, "+");
  if (plus == 0) {
    mods = 0;
    vk = KeyNameToVk(text);
  } else {
    mods = ModifierNameToFlag(Sub(text, 1, plus - 1));
    vk = KeyNameToVk(Sub(text, plus + 1, static_cast<int>(text.size()) - plus));
  }
  if (text == "无") return "无";
  if (text == "自启动") return "自启动";
  if (mods == kNoModifierFlag || vk == kNoKeyCode || vk == 0) return "不注册（不是有效的热键）";
  return "修饰键 " + std::to_string(mods) + "，虚拟键码 " + std::to_string(vk);
}

}  // namespace

int CheckCommand(int argc, char** argv) {
  std::string file;
  bool quiet = false;
  for (int i = 0; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      fputs(kCheckHelp, stdout);
      return 0;
    } else if (a == "--quiet" || a == "-q") {
      quiet = true;
    } else if (!a.empty() && a[0] == '-') {
      fprintf(stderr, "tamblo check: unknown option %s\n%s", a.c_str(), kCheckHelp);
      return 2;
    } else if (file.empty()) {
      file = a;
    } else {
      fprintf(stderr, "tamblo check: one FILE only\n");
      return 2;
    }
  }
  if (file.empty()) {
    fputs(kCheckHelp, stderr);
    return 2;
  }
  Subject s;
  try {
    s = LoadSubject(file);
  } catch (const ToolError& e) {
    fprintf(stderr, "tamblo check: %s\n", e.what());
    return 1;
  }
  int errors = 0, warnings = 0, infos = 0;
  for (const Finding& f : CheckPackage(s.package)) {
    if (f.level == Level::Error) ++errors;
    if (f.level == Level::Warning) ++warnings;
    if (f.level == Level::Info) ++infos;
    if (quiet && f.level == Level::Info) continue;
    Print(file + ":" + std::to_string(f.line + 1) + ": " + LevelName(f.level) + " " + f.code + ": " + f.message + "\n");
  }
  Print("检查完成：" + std::to_string(errors) + " 个错误，" + std::to_string(warnings) + " 个警告，" +
        std::to_string(infos) + " 条提示\n");
  return errors > 0 ? 1 : 0;
}

int InfoCommand(int argc, char** argv) {
  if (argc >= 1 && (std::string(argv[0]) == "--help" || std::string(argv[0]) == "-h")) {
    fputs(kInfoHelp, stdout);
    return 0;
  }
  if (argc != 1 || argv[0][0] == '-') {
    fputs(kInfoHelp, stderr);
    return 2;
  }
  Subject s;
  try {
    s = LoadSubject(argv[0]);
  } catch (const ToolError& e) {
    fprintf(stderr, "tamblo info: %s\n", e.what());
    return 1;
  }
  const InformationDialogContents d = BuildInformationDialog(s.package);
  Print("信息窗口“" + d.caption + "”：\n");
  for (size_t i = 0; i < d.rows.size(); ++i)
    Print("  " + d.rows[i] + (d.rowColours[i] == 0x0000FF ? "    （红色）" : "") + "\n");
  Print("  " + (Trimmed(d.authorText).empty() ? std::string("（没有作者行）") : d.authorText) + "\n");
  Print("  " + (d.showUsagePanel ? d.usageText : std::string("（没有使用说明，窗口高 168 像素）")) + "\n");
  Print("段：\n");
  for (const SectionSpan& sec : ListSections(s.package)) {
    Print("  " + sec.name + "：名字在第 " + std::to_string(sec.nameLine + 1) + " 行，语句第 " +
          std::to_string(sec.firstLine + 1) + "–" + std::to_string(sec.endLine + 1) + " 行（开始运行时跳过第 " +
          std::to_string(sec.firstLine + 1) + " 行）\n");
  }
  int32_t mods, vk;
  Print("热键：\n  紧急停止 Alt+P：修饰键 1，虚拟键码 80\n");
  Print("  启动 " + std::string(s.package.StartHotkeyText()) + "：" + Hotkey(s.package.StartHotkeyText(), mods, vk) +
        "\n");
  Print("  停止 " + std::string(s.package.StopHotkeyText()) + "：" + Hotkey(s.package.StopHotkeyText(), mods, vk) +
        "\n");
  return 0;
}

int UnpackCommand(int argc, char** argv) {
  std::string file, out;
  bool gbk = false;
  for (int i = 0; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      fputs(kUnpackHelp, stdout);
      return 0;
    } else if (a == "-o" && i + 1 < argc) {
      out = argv[++i];
    } else if (a == "--gbk") {
      gbk = true;
    } else if (!a.empty() && a[0] == '-') {
      fprintf(stderr, "tamblo unpack: unknown option %s\n%s", a.c_str(), kUnpackHelp);
      return 2;
    } else if (file.empty()) {
      file = a;
    } else {
      fputs(kUnpackHelp, stderr);
      return 2;
    }
  }
  if (file.empty()) {
    fputs(kUnpackHelp, stderr);
    return 2;
  }
  try {
    const std::string bytes = ReadWholeFile(file);
    if (!CarriesPackage(bytes)) throw ToolError(file + ": not a packaged runner");
    const Subject s = LoadSubject(file);
    const std::string text = gbk ? s.text : GbkToUtf8(s.text);
    if (out.empty()) {
      fwrite(text.data(), 1, text.size(), stdout);
    } else {
      if (FILE* existing = fopen(out.c_str(), "rb")) {
        fclose(existing);
        throw ToolError(out + ": exists already; it is not overwritten");
      }
      WriteFileAtomically(out, text);
      fprintf(stderr, "tamblo unpack: wrote %s\n", out.c_str());
    }
  } catch (const ToolError& e) {
    fprintf(stderr, "tamblo unpack: %s\n", e.what());
    return 1;
  }
  return 0;
}

}  // namespace tamblo
