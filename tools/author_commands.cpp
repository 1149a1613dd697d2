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
#include "terminal.h"
#include "tool_platform.h"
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
    u8"用法：tamblo info FILE [--encoding utf-8|gbk]\n"
    u8"\n"
    u8"列出 FILE 的信息窗口会显示的内容（七行、作者和使用说明），各段和它们的行号\n"
    u8"范围，以及热键和它们注册的键码。\n"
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

// Takes code page 936 text and converts it on the way out, so the plain literals passed here must
// be compiled as code page 936 too. The u8 literals are already UTF-8 and go through U8 to Say or
// UsageError; sending one through here would convert it twice.
void Print(const std::string& gbk) { Say(stdout, GbkToUtf8(gbk)); }

// Splits a hotkey text at its plus sign and describes the result. Positions count from 1 and 0
// means no plus: for "Alt+P" plus is 4, so the modifier is the 3 characters from 1 and the key is
// the 5 - 4 = 1 character from 5. Both outputs are set on every path, before the first return.
std::string Hotkey(Text text, int32_t& mods, int32_t& vk) {
  const int plus = PositionOf(text, "+");
  if (plus == 0) {
    mods = 0;
    vk = KeyNameToVk(text);
  } else {
    mods = ModifierNameToFlag(Substring(text, 1, plus - 1));
    vk = KeyNameToVk(Substring(text, plus + 1, static_cast<int>(text.size()) - plus));
  }
  // These two words are tested before the validity check, so they are shown as themselves and not
  // as a hotkey that fails to register.
  if (text == "无") return "无";
  if (text == "自启动") return "自启动";
  if (mods == kNoModifierFlag || vk == kNoKeyCode || vk == 0) return "不注册（不是有效的热键）";
  return "修饰键 " + std::to_string(mods) + "，虚拟键码 " + std::to_string(vk);
}

}  // namespace

// argv starts at the first argument after the command name, hence i = 0. Arguments are handled
// left to right, so --help only wins if nothing before it was a usage error.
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
      // The bounds test comes first and keeps argv[i + 1] in range; ParseEncoding then stores the
      // choice in encoding.
      if (i + 1 >= argc || !ParseEncoding(argv[i + 1], encoding))
        return UsageError("check", U8(u8"--encoding 后面要跟 utf-8 或 gbk"));
      // Steps over the value, which would otherwise be taken as the file name.
      ++i;
    } else if (!a.empty() && a[0] == '-') {
      return UsageError("check", U8(u8"没有这个选项：") + a, kCheckHelp);
    } else if (file.empty()) {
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
    // Counting comes before the quiet test, so the summary still includes the hints that --quiet
    // hides.
    if (f.level == Level::Error) ++errors;
    if (f.level == Level::Warning) ++warnings;
    if (f.level == Level::Info) ++infos;
    if (quiet && f.level == Level::Info) continue;
    out += FindingLine(file, f);
    // Long reports go out in pieces of whole lines; what is left below 65536 bytes is printed
    // together with the summary.
    if (out.size() >= 65536) {
      Say(stdout, out);
      out.clear();
    }
  }
  out += U8(u8"检查完成（编码：") + s.readAs + U8(u8"）：") + std::to_string(errors) + U8(u8" 个错误，") +
         std::to_string(warnings) + U8(u8" 个警告，") + std::to_string(infos) + U8(u8" 条提示\n");
  Say(stdout, out);
  // Only errors affect the exit status; a file with nothing but warnings and hints still gives 0.
  return errors > 0 ? 1 : 0;
}

int InfoCommand(int argc, char** argv) {
  std::string file;
  SourceEncoding encoding = SourceEncoding::Auto;
  for (int i = 0; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      return PrintHelp(kInfoHelp);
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
  Print("信息窗口“" + d.caption + "”：\n");
  // rowColours runs parallel to rows and needs an entry for each one. 0x0000FF is red with the red
  // component in the low byte.
  for (size_t i = 0; i < d.rows.size(); ++i)
    Print("  " + d.rows[i] + (d.rowColours[i] == 0x0000FF ? "    （红色）" : "") + "\n");
  // Trimming only decides whether the author line counts as blank; the text itself is printed
  // untrimmed.
  Print("  " + (Trimmed(d.authorText).empty() ? std::string("（没有作者行）") : d.authorText) + "\n");
  Print("  " + (d.showUsagePanel ? d.usageText : std::string("（没有使用说明，窗口高 168 像素）")) + "\n");
  Print("段：\n");
  for (const SectionSpan& sec : ListSections(s.package)) {
    Print("  " + sec.name + "：名字在第 " + std::to_string(sec.nameLine + 1) + " 行，语句第 " +
          std::to_string(sec.firstLine + 1) + "–" + std::to_string(sec.endLine + 1) + " 行（开始运行时跳过第 " +
          std::to_string(sec.firstLine + 1) + " 行）\n");
  }
  // Needed only as outputs for Hotkey, whose returned text already contains both numbers.
  int32_t mods, vk;
  // The emergency stop is printed as fixed text, not read from the package: 1 is the Alt modifier
  // and 80 the key code of P.
  Print("热键：\n  紧急停止 Alt+P：修饰键 1，虚拟键码 80\n");
  Print("  启动 " + std::string(s.package.StartHotkeyText()) + "：" + Hotkey(s.package.StartHotkeyText(), mods, vk) +
        "\n");
  Print("  停止 " + std::string(s.package.StopHotkeyText()) + "：" + Hotkey(s.package.StopHotkeyText(), mods, vk) +
        "\n");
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
      // The next argument is taken whatever it looks like, even with a leading dash. A repeated -o
      // replaces the earlier one, and an empty name means standard output.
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
    // Runs before anything is loaded or opened for writing, and --force does not lift it. SameFile
    // catches two different spellings of one path.
    if (!out.empty() && (out == file || SameFile(out, file))) throw ToolError(out + U8(u8"：输出不能是输入本身"));
    const Subject s = LoadSubject(file, SourceEncoding::Auto, true);
    // LoadSubject can also return a plain script, which has nothing to unpack.
    if (!s.packaged) throw ToolError(file + U8(u8"：不是打包好的程序"));
    // The script text is held in code page 936, so --gbk writes it unchanged and the default
    // converts it.
    const std::string text = gbk ? s.text : GbkToUtf8(s.text);
    if (out.empty()) {
      Say(stdout, text);
    } else {
      OutputFile output(out, false, force);
      // If Write throws, Commit is skipped and the error is reported through Failure.
      output.Write(text);
      output.Commit();
      Say(stderr, U8(u8"tamblo unpack：已写出 ") + out + "\n");
    }
  } catch (const ToolError& e) {
    return Failure("unpack", e);
  }
  return 0;
}

}  // namespace tamblo
