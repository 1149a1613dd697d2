// tamblo check: the lint's findings, a line each, and a summary.
#include <cstdio>
#include <string>

#include "commands.h"
#include "tools/input/script_source.h"
#include "tools/input/subject.h"
#include "tools/lint/check.h"
#include "tools/os/terminal.h"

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

}  // namespace

int CheckCommand(int argc, char** argv) {
  std::string file;
  bool quiet = false;
  SourceEncoding encoding = SourceEncoding::Auto;
  // The arguments are taken left to right and the first bad one returns at once, so --help counts
  // only when nothing before it was wrong.
  for (int i = 0; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      return PrintHelp(kCheckHelp);
    } else if (a == "--quiet" || a == "-q") {
      quiet = true;
    } else if (a == "--encoding") {
      // The bound is tested before argv[i + 1] is read, so --encoding as the last word ends in a
      // usage error.
      if (i + 1 >= argc || !ParseEncoding(argv[i + 1], encoding))
        return UsageError("check", U8(u8"--encoding 后面要跟 utf-8 或 gbk"));
      ++i;
    } else if (!a.empty() && a[0] == '-') {
      return UsageError("check", U8(u8"没有这个选项：") + a, kCheckHelp);
    } else if (file.empty()) {
      // An empty argument also lands here and leaves file empty, so it counts as no file at all:
      // with "" and then a.txt, a.txt is checked.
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
    // Counting comes before the quiet filter, so the summary still gives the number of hints that
    // --quiet leaves out.
    if (f.level == Level::Error) ++errors;
    if (f.level == Level::Warning) ++warnings;
    if (f.level == Level::Info) ++infos;
    if (quiet && f.level == Level::Info) continue;
    out += FindingLine(file, f);
    // Output goes out in blocks of about 64 KiB, which bounds the buffer however many findings
    // there are.
    if (out.size() >= 65536) {
      Say(stdout, out);
      out.clear();
    }
  }
  out += U8(u8"检查完成（编码：") + s.readAs + U8(u8"）：") + std::to_string(errors) + U8(u8" 个错误，") +
         std::to_string(warnings) + U8(u8" 个警告，") + std::to_string(infos) + U8(u8" 条提示\n");
  Say(stdout, out);
  // Warnings and hints do not change the status: no errors and five warnings still return 0.
  return errors > 0 ? 1 : 0;
}

}  // namespace tamblo
