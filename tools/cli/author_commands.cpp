// tamblo check, tamblo info and tamblo unpack.
#include <cstdio>
#include <string>

#include "tools/lint/check.h"
#include "commands.h"
#include "tools/input/encoding.h"
#include "tools/lint/reach.h"
#include "script/key_names.h"
#include "script/statement_forms.h"
#include "script/statement_text.h"
#include "tools/input/script_source.h"
#include "tools/lint/sections.h"
#include "tools/input/subject.h"
#include "tools/os/terminal.h"
#include "tools/os/tool_platform.h"
#include "ui/information_dialog.h"

namespace tamblo {

namespace {

const char8_t kCheckHelp[] =
    u8"用法：tamblo check FILE [--quiet] [--encoding utf-8|gbk]\n"
    u8"\n"
    u8"检查 FILE（打包好的程序，或代码页 936、UTF-8 的脚本）中运行程序会悄悄出错或\n"
    u8"什么也不做的地方，每处一行 FILE:行: 级别 代码: 说明，最后一行是总结，并说明\n"
    u8"文件是按哪种编码读取的。\n"
    u8"\n"
    u8"  --quiet, -q        不列提示（级别“提示”）\n"
    u8"  --encoding ENC     按 ENC（utf-8 或 gbk）读取脚本，不自动判断\n"
    u8"\n"
    u8"退出状态：0 没有错误，1 有错误或文件读不了，2 用法不对。\n";

const char8_t kInfoHelp[] =
    u8"用法：tamblo info FILE [--json] [--encoding utf-8|gbk]\n"
    u8"\n"
    u8"列出 FILE 的信息窗口会显示的内容（七行、作者和使用说明），各段和它们的行号\n"
    u8"范围，热键和它们注册的键码，以及每一行伸到脚本之外的语句：打开的文档和程序、\n"
    u8"删除的文件（通配符和 ?: 驱动器写法用文字说明）、结束的进程、改变的窗口、关机\n"
    u8"和重启、锁定键盘鼠标、改变音量、替换剪贴板。\n"
    u8"\n"
    u8"  --json             输出一个 JSON 对象（UTF-8，行号从 1 开始）\n"
    u8"  --encoding ENC     按 ENC（utf-8 或 gbk）读取脚本，不自动判断\n"
    u8"\n"
    u8"退出状态：0 成功，1 文件读不了，2 用法不对。\n";

const char8_t kUnpackHelp[] =
    u8"用法：tamblo unpack FILE [-o SCRIPT] [--gbk] [--force]\n"
    u8"\n"
    u8"取出打包好的程序 FILE 里的脚本包，写成 UTF-8 脚本（加 --gbk 则为代码页 936），\n"
    u8"写到 SCRIPT 或标准输出。SCRIPT 先写进同一目录下的临时文件，写完才改名到位。\n"
    u8"\n"
    u8"  -o, --output SCRIPT  输出文件；它必须是普通文件或还不存在\n"
    u8"  --force              SCRIPT 已存在时替换它（没有这个选项就不替换）\n"
    u8"  --gbk                按代码页 936 写出，不转换\n"
    u8"\n"
    u8"退出状态：0 成功，1 文件读不了或写不成，2 用法不对。\n";

// For code page 936 text only, which includes the plain literals below. Text that is already
// UTF-8, such as what U8 returns, goes straight to Say, as a second conversion would garble it.
void Print(const std::string& gbk) { Say(stdout, GbkToUtf8(gbk)); }

// Describes a hotkey in words and leaves its codes in mods and vk. Both are set before any return,
// even for the two special texts, which come back as they are and are not judged as key names.
std::string Hotkey(Text text, int32_t& mods, int32_t& vk) {
  const HotkeyText split = SplitHotkeyText(text);
  mods = split.hasPlus ? ModifierNameToFlag(split.modifier) : 0;
  vk = KeyNameToVk(split.key);
  if (text == kNoHotkey) return std::string(kNoHotkey);
  if (text == kAutoStart) return std::string(kAutoStart);
  // One unusable half is enough to reject the hotkey, since registration needs both the modifier
  // and the key.
  if (mods == kNoModifierFlag || vk == kNoKeyCode || vk == 0) return "不注册（不是有效的热键）";
  return "修饰键 " + std::to_string(mods) + "，虚拟键码 " + std::to_string(vk);
}

}  // namespace

// The arguments start after the command name, so index 0 is already an option or the file. They
// are handled from left to right, and the first faulty one or a help request ends the command
// before any file is read.
int CheckCommand(int argc, char** argv) {
  std::string file;
  bool quiet = false;
  SourceEncoding encoding = SourceEncoding::Auto;
  for (int i = 0; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      return PrintHelp(kCheckHelp);
    } else if (a == "--quiet" || a == "-q") {
      quiet = true;
    } else if (a == "--encoding") {
      if (i + 1 >= argc || !ParseEncoding(argv[i + 1], encoding))
        return UsageError("check", U8(u8"--encoding 后面要跟 utf-8 或 gbk"));
      // Steps over the encoding's value, which would otherwise be taken as the file name.
      ++i;
    } else if (!a.empty() && a[0] == '-') {
      return UsageError("check", U8(u8"没有这个选项：") + a, kCheckHelp);
    } else if (file.empty()) {
      // An empty argument also lands here and leaves file empty, so it ends in the missing-file
      // error below.
      file = a;
    } else {
      return UsageError("check", U8(u8"只能检查一个文件"));
    }
  }
  if (file.empty()) return UsageError("check", U8(u8"要有一个文件"), kCheckHelp);
  Subject s;
  try {
    s = LoadSubject(file, encoding);
  } catch (const ToolError& e) {
    return Failure("check", e);
  }
  int errors = 0, warnings = 0, infos = 0;
  std::string out;
  for (const Finding& f : CheckPackage(s.package)) {
    if (f.level == Level::Error) ++errors;
    if (f.level == Level::Warning) ++warnings;
    if (f.level == Level::Info) ++infos;
    // Hidden notes have been counted by now, so the summary gives the same totals with and without
    // --quiet.
    if (quiet && f.level == Level::Info) continue;
    out += FindingLine(file, f);
    // Output goes out in pieces of about 64 KB, so a long report does not pile up in memory; the
    // remainder leaves together with the summary.
    if (out.size() >= 65536) {
      Say(stdout, out);
      out.clear();
    }
  }
  out += U8(u8"检查完成（编码：") + s.readAs + U8(u8"）：") + std::to_string(errors) + U8(u8" 个错误，") +
         std::to_string(warnings) + U8(u8" 个警告，") + std::to_string(infos) + U8(u8" 条提示\n");
  Say(stdout, out);
  // Warnings and notes leave the status at 0; only errors make it 1.
  return errors > 0 ? 1 : 0;
}

// Collects the dialog contents, the sections and the outside reach once, then writes them as one
// JSON object or as plain text. Both forms draw on the same data, so a new field usually needs a
// place in each branch.
int InfoCommand(int argc, char** argv) {
  std::string file;
  SourceEncoding encoding = SourceEncoding::Auto;
  bool json = false;
  for (int i = 0; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      return PrintHelp(kInfoHelp);
    } else if (a == "--json") {
      json = true;
    } else if (a == "--encoding") {
      if (i + 1 >= argc || !ParseEncoding(argv[i + 1], encoding))
        return UsageError("info", U8(u8"--encoding 后面要跟 utf-8 或 gbk"));
      ++i;
    } else if (!a.empty() && a[0] == '-') {
      return UsageError("info", U8(u8"没有这个选项：") + a, kInfoHelp);
    } else if (file.empty()) {
      file = a;
    } else {
      return UsageError("info", U8(u8"只能看一个文件"));
    }
  }
  if (file.empty()) return UsageError("info", U8(u8"要有一个文件"), kInfoHelp);
  Subject s;
  try {
    s = LoadSubject(file, encoding);
  } catch (const ToolError& e) {
    return Failure("info", e);
  }
  const InformationDialogContents d = BuildInformationDialog(s.package);
  const std::vector<SectionSpan> sections = ListSections(s.package);
  const std::vector<ReachLine> reach = ListReach(s.package);
  // These only receive what Hotkey writes back; both output forms use the returned words, so the
  // second call may overwrite the first one's codes.
  int32_t mods, vk;
  const Text start = s.package.StartHotkeyText(), stop = s.package.StopHotkeyText();
  if (json) {
    // Texts in UTF-8; line numbers 1-based, as the editor shows them.
    auto q = [](Text gbk) { return JsonQuoted(GbkToUtf8(gbk)); };
    std::string out = "{\"caption\":" + q(d.caption) + ",\"rows\":[";
    for (size_t i = 0; i < d.rows.size(); ++i) {
      // Row colours are COLORREF values with red in the low byte, so 0x0000FF is pure red and not
      // blue.
      out += std::string(i ? "," : "") + "{\"text\":" + q(d.rows[i]) +
             ",\"red\":" + (d.rowColours[i] == 0x0000FF ? "true" : "false") + "}";
    }
    // The verdict is read from the fifth row, so this index has to move with any change to the
    // order of the dialog's rows.
    out += "],\"unsafe\":" + std::string(RowIsUnsafe(d.rows[4]) ? "true" : "false");
    // A blank author becomes null, but any other author text is written with its spaces untouched.
    out += ",\"author\":" + (Trimmed(d.authorText).empty() ? std::string("null") : q(d.authorText));
    out += ",\"usage\":" + (d.showUsagePanel ? q(d.usageText) : std::string("null"));
    out += ",\"sections\":[";
    for (size_t i = 0; i < sections.size(); ++i) {
      const SectionSpan& sec = sections[i];
      out += std::string(i ? "," : "") + "{\"name\":" + q(sec.name) +
             ",\"nameLine\":" + std::to_string(sec.nameLine + 1) +
             ",\"firstLine\":" + std::to_string(sec.firstLine + 1) + ",\"endLine\":" + std::to_string(sec.endLine + 1) +
             "}";
    }
    out += "],\"hotkeys\":{";
    const std::string startWords = Hotkey(start, mods, vk);
    out += "\"start\":{\"text\":" + q(start) + ",\"registers\":" + q(startWords) + "}";
    const std::string stopWords = Hotkey(stop, mods, vk);
    out += ",\"stop\":{\"text\":" + q(stop) + ",\"registers\":" + q(stopWords) + "}}";
    out += ",\"reach\":[";
    for (size_t i = 0; i < reach.size(); ++i) {
      const ReachLine& r = reach[i];
      // The kind goes between the quotes without q, so ReachName must return names that need no
      // JSON escaping.
      out += std::string(i ? "," : "") + "{\"line\":" + std::to_string(r.line + 1) + ",\"kind\":\"" +
             ReachName(r.reach) + "\",\"statement\":" + q(FormOf(r.form).keyword) +
             ",\"text\":" + q(s.package.Line(r.line)) + ",\"target\":" + q(r.target) +
             ",\"relative\":" + (r.path.relative ? "true" : "false") +
             ",\"wildcard\":" + (r.path.wildcard ? "true" : "false") +
             ",\"everyDrive\":" + (r.path.everyDrive ? "true" : "false") + ",\"words\":" + q(r.words) + "}";
    }
    out += "]}\n";
    Say(stdout, out);
    return 0;
  }
  Print("信息窗口“" + d.caption + "”：\n");
  for (size_t i = 0; i < d.rows.size(); ++i)
    Print("  " + d.rows[i] + (d.rowColours[i] == 0x0000FF ? "    （红色）" : "") + "\n");
  Print("  " + (Trimmed(d.authorText).empty() ? std::string("（没有作者行）") : d.authorText) + "\n");
  Print("  " + (d.showUsagePanel ? d.usageText : std::string("（没有使用说明，窗口高 168 像素）")) + "\n");
  Print("段：\n");
  for (const SectionSpan& sec : sections) {
    Print("  " + sec.name + "：名字在第 " + std::to_string(sec.nameLine + 1) + " 行，语句第 " +
          std::to_string(sec.firstLine + 1) + "–" + std::to_string(sec.endLine + 1) + " 行（开始运行时跳过第 " +
          std::to_string(sec.firstLine + 1) + " 行）\n");
  }
  // The emergency stop does not come from the script, so its codes are written out: 1 is the
  // Windows Alt modifier and 80 is the key code of P.
  Print("热键：\n  紧急停止 Alt+P：修饰键 1，虚拟键码 80\n");
  Print("  启动 " + std::string(start) + "：" + Hotkey(start, mods, vk) + "\n");
  Print("  停止 " + std::string(stop) + "：" + Hotkey(stop, mods, vk) + "\n");
  Print("对外操作（脚本之外的文件、程序、窗口和系统）：\n");
  if (reach.empty()) Print("  （没有：只有鼠标、键盘、等待和脚本内的流程）\n");
  for (const ReachLine& r : reach) Print("  第 " + std::to_string(r.line + 1) + " 行：" + r.words + "\n");
  return 0;
}

int UnpackCommand(int argc, char** argv) {
  std::string file, out;
  bool gbk = false, force = false;
  for (int i = 0; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      return PrintHelp(kUnpackHelp);
    } else if (a == "-o" || a == "--output") {
      if (i + 1 >= argc) return UsageError("unpack", a + U8(u8" 后面要跟一个文件名"));
      // Whatever follows the option is taken as the file name, even if it begins with a dash.
      out = argv[++i];
    } else if (a == "--gbk") {
      gbk = true;
    } else if (a == "--force") {
      force = true;
    } else if (!a.empty() && a[0] == '-') {
      return UsageError("unpack", U8(u8"没有这个选项：") + a, kUnpackHelp);
    } else if (file.empty()) {
      file = a;
    } else {
      return UsageError("unpack", U8(u8"只能取一个文件"), kUnpackHelp);
    }
  }
  if (file.empty()) return UsageError("unpack", U8(u8"要有一个打包好的程序"), kUnpackHelp);
  try {
    // Comes before anything is loaded or opened, and --force does not lift it. Equal names are
    // caught by the string comparison; SameFile covers two spellings of one file.
    if (!out.empty() && (out == file || SameFile(out, file))) throw ToolError(out + U8(u8"：输出不能是输入本身"));
    const Subject s = LoadSubject(file, SourceEncoding::Auto, true);
    // Thrown as a ToolError, so a file of the wrong kind ends with status 1 like an unreadable
    // one, not with the usage status 2.
    if (!s.packaged) throw ToolError(file + U8(u8"：不是打包好的程序"));
    // The package text is held in code page 936, so --gbk passes its bytes on unchanged.
    const std::string text = gbk ? s.text : GbkToUtf8(s.text);
    if (out.empty()) {
      Say(stdout, text);
    } else {
      OutputFile output(out, false, force);
      output.Write(text);
      // The text takes its final name only here; if Write throws, this step is skipped and the
      // error is reported below.
      output.Commit();
      // The notice goes to stderr, which keeps stdout for the script text alone.
      Say(stderr, U8(u8"tamblo unpack：已写出 ") + out + "\n");
    }
  } catch (const ToolError& e) {
    return Failure("unpack", e);
  }
  return 0;
}

}  // namespace tamblo
