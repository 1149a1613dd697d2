// tamblo info: what the information dialog shows, the sections, the hotkeys
// and what a package does outside the script.
#include <cstdio>
#include <string>

#include "commands.h"
#include "script/statement_forms.h"
#include "script/statement_text.h"
#include "tools/input/encoding.h"
#include "tools/input/script_source.h"
#include "tools/input/subject.h"
#include "tools/lint/reach.h"
#include "tools/lint/sections.h"
#include "tools/os/terminal.h"
#include "ui/information_dialog.h"

namespace tamblo {

namespace {

// Shown for --help, and handed to UsageError for an unknown option or a missing FILE; the other
// usage errors are given without it.
const char8_t kInfoHelp[] =
    u8"用法：tamblo info FILE [--json] [--encoding utf-8|gbk]\n"
    u8"\n"
    u8"列出 FILE 的信息窗口会显示的内容（七行、作者和使用说明），各段和它们的行号\n"
    u8"范围，热键和它们注册的键码，以及每一行伸到脚本之外的语句：打开的文档和程序、\n"
    u8"删除的文件（通配符和 ?: 驱动器写法用文字说明）、结束的进程、改变的窗口、关机\n"
    u8"和重启、锁定键盘鼠标、改变音量、替换剪贴板。\n"
    u8"签名的程序先说明它已签名，签名覆盖整个脚本包；签名目录损坏的也会说明。\n"
    u8"\n"
    u8"  --json             输出一个 JSON 对象（UTF-8，行号从 1 开始）\n"
    u8"  --encoding ENC     按 ENC（utf-8 或 gbk）读取脚本，不自动判断\n"
    u8"\n"
    u8"退出状态：0 成功，1 文件读不了，2 用法不对。\n";

// Takes code page 936 text and converts it once. The plain literals below are in that code page
// like the package's own text, so the two can be joined first; a u8 literal passed here would be
// converted a second time.
void Print(const std::string& gbk) { Say(stdout, GbkToUtf8(gbk)); }

// What the host registers for a header text, in words.
std::string Hotkey(Text text, bool start) {
  // The two fixed words are answered as they stand, before RegisteredHotkey is asked to read the
  // text as a key.
  if (text == kNoHotkey) return std::string(kNoHotkey);
  if (text == kAutoStart) return std::string(kAutoStart);
  const HotkeyKeys keys = RegisteredHotkey(text, start);
  if (!keys.registers) return "不注册（不是有效的热键）";
  // The same wording as the fixed Alt+P line of the report: modifiers 1 with virtual key 80 reads
  // "修饰键 1，虚拟键码 80".
  return "修饰键 " + std::to_string(keys.modifiers) + "，虚拟键码 " + std::to_string(keys.vk);
}

}  // namespace

// Arguments are settled first, then the file is loaded, and the dialog, sections and reach are
// worked out before either form of output begins. A ToolError from loading therefore leaves the
// report unstarted.
int InfoCommand(int argc, char** argv) {
  std::string file;
  SourceEncoding encoding = SourceEncoding::Auto;
  bool json = false;
  for (int i = 0; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      // Acts as soon as it is met, so a bad argument before --help still ends as a usage error.
      return PrintHelp(kInfoHelp);
    } else if (a == "--json") {
      json = true;
    } else if (a == "--encoding") {
      if (i + 1 >= argc || !ParseEncoding(argv[i + 1], encoding))
        return UsageError("info", U8(u8"--encoding 后面要跟 utf-8 或 gbk"));
      // Steps over the value, which would otherwise be taken for FILE on the next round.
      ++i;
    } else if (!a.empty() && a[0] == '-') {
      // A lone "-" is refused here too. An empty argument passes this test and leaves `file`
      // empty, so with nothing else given it ends in the missing-file error.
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
  const Text start = s.package.StartHotkeyText(), stop = s.package.StopHotkeyText();
  // The end of the file counts only for a packaged program; a bare script gets None, and both
  // outputs then leave the signature out.
  const CertificateTable table = s.packaged ? s.end.table : CertificateTable::None;
  if (json) {
    // Texts in UTF-8; line numbers 1-based, as the editor shows them.
    auto q = [](Text gbk) { return JsonQuoted(GbkToUtf8(gbk)); };
    std::string out = "{\"caption\":" + q(d.caption) + ",\"rows\":[";
    for (size_t i = 0; i < d.rows.size(); ++i) {
      // rowColours runs parallel to rows. The value is a COLORREF, whose lowest byte is red, so
      // 0x0000FF is pure red.
      out += std::string(i ? "," : "") + "{\"text\":" + q(d.rows[i]) +
             ",\"red\":" + (d.rowColours[i] == 0x0000FF ? "true" : "false") + "}";
    }
    // Needs at least five rows: the verdict is taken from the text of the fifth.
    out += "],\"unsafe\":" + std::string(RowIsUnsafe(d.rows[4]) ? "true" : "false");
    // Blanks alone count as no author, but an author text that has more is written untrimmed.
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
    // "registers" holds the words of Hotkey, not a flag: a text that is no valid key yields a
    // sentence saying so.
    const std::string startWords = Hotkey(start, true);
    out += "\"start\":{\"text\":" + q(start) + ",\"registers\":" + q(startWords) + "}";
    const std::string stopWords = Hotkey(stop, false);
    out += ",\"stop\":{\"text\":" + q(stop) + ",\"registers\":" + q(stopWords) + "}}";
    // Without a certificate table the "signature" key is absent, not null. When present, "signed"
    // and "malformed" are opposites, and "coversPackage" follows "signed".
    if (table != CertificateTable::None) {
      const bool sound = table == CertificateTable::Sound;
      out += ",\"signature\":{\"signed\":" + std::string(sound ? "true" : "false") +
             ",\"malformed\":" + (sound ? "false" : "true") + ",\"coversPackage\":" + (sound ? "true" : "false") +
             ",\"tableOffset\":" + std::to_string(s.end.tableOffset) +
             ",\"tableSize\":" + std::to_string(s.end.tableSize) + "}";
    }
    out += ",\"reach\":[";
    for (size_t i = 0; i < reach.size(); ++i) {
      const ReachLine& r = reach[i];
      // ReachName goes in without q, so its names must need no JSON escaping; the texts taken from
      // the script do go through q.
      out += std::string(i ? "," : "") + "{\"line\":" + std::to_string(r.line + 1) + ",\"kind\":\"" +
             ReachName(r.reach) + "\",\"statement\":" + q(FormOf(r.form).keyword) +
             ",\"text\":" + q(s.package.Line(r.line)) + ",\"target\":" + q(r.target) +
             ",\"relative\":" + (r.path.relative ? "true" : "false") +
             ",\"wildcard\":" + (r.path.wildcard ? "true" : "false") +
             ",\"everyDrive\":" + (r.path.everyDrive ? "true" : "false") + ",\"words\":" + q(r.words) + "}";
    }
    out += "]}\n";
    // The object is UTF-8 by now, so it goes to Say directly; Print would convert it again.
    Say(stdout, out);
    return 0;
  }
  if (table == CertificateTable::Sound) {
    Print("签名：已签名（证书表 " + std::to_string(s.end.tableSize) + " 字节，从第 " +
          std::to_string(s.end.tableOffset) + " 字节起）；签名覆盖整个脚本包：改动脚本会使签名失效\n");
  } else if (table == CertificateTable::Malformed) {
    Print("签名：签名目录损坏（指向第 " + std::to_string(s.end.tableOffset) + " 字节起的 " +
          std::to_string(s.end.tableSize) + " 字节，不是文件末尾的证书表）：按未签名的文件读取脚本包\n");
  }
  Print("信息窗口“" + d.caption + "”：\n");
  for (size_t i = 0; i < d.rows.size(); ++i)
    Print("  " + d.rows[i] + (d.rowColours[i] == 0x0000FF ? "    （红色）" : "") + "\n");
  Print("  " + (Trimmed(d.authorText).empty() ? std::string("（没有作者行）") : d.authorText) + "\n");
  Print("  " + (d.showUsagePanel ? d.usageText : std::string("（没有使用说明，窗口高 168 像素）")) + "\n");
  Print("段：\n");
  for (const SectionSpan& sec : sections) {
    Print("  " + sec.name + "：名字在第 " + std::to_string(sec.nameLine + 1) + " 行，语句第 " +
          std::to_string(sec.firstLine + 1) + "–" + std::to_string(sec.endLine + 1) + " 行（第 " +
          std::to_string(sec.firstLine + 1) + " 行是首行，开始运行时跳过）\n");
  }
  // Fixed text, not read from the package: 1 is MOD_ALT and 80 the code of P. The JSON form does
  // not carry it.
  Print("热键：\n  紧急停止 Alt+P：修饰键 1，虚拟键码 80\n");
  Print("  启动 " + std::string(start) + "：" + Hotkey(start, true) + "\n");
  Print("  停止 " + std::string(stop) + "：" + Hotkey(stop, false) + "\n");
  Print("对外操作（脚本之外的文件、程序、窗口和系统）：\n");
  // An empty list is said in words, so that the heading above is not left with nothing under it.
  if (reach.empty()) Print("  （没有：只有鼠标、键盘、等待和脚本内的流程）\n");
  for (const ReachLine& r : reach) Print("  第 " + std::to_string(r.line + 1) + " 行：" + r.words + "\n");
  return 0;
}

}  // namespace tamblo
