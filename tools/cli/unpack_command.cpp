// tamblo unpack: the script of a packaged program, as UTF-8 or code page 936.
#include <cstdio>
#include <string>

#include "commands.h"
#include "tools/input/encoding.h"
#include "tools/input/script_source.h"
#include "tools/input/subject.h"
#include "tools/os/terminal.h"
#include "tools/os/tool_platform.h"

namespace tamblo {

namespace {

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

}  // namespace

// Options and the file may come in any order. If -o is repeated, the last one wins, and an empty
// output name means standard output.
int UnpackCommand(int argc, char** argv) {
  std::string file, out;
  bool gbk = false, force = false;
  for (int i = 0; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      return PrintHelp(kUnpackHelp);
    } else if (a == "-o" || a == "--output") {
      // The next argument is taken as the name whatever it looks like, even one that begins with a
      // dash.
      if (i + 1 >= argc) return UsageError("unpack", a + U8(u8" 后面要跟一个文件名"));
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
    // Checked before anything is loaded or written, so that --force cannot replace the packaged
    // program with its own script. Comparing the strings catches equal spellings; SameFile is
    // asked about the rest.
    if (!out.empty() && (out == file || SameFile(out, file))) throw ToolError(out + U8(u8"：输出不能是输入本身"));
    const Subject s = LoadSubject(file, SourceEncoding::Auto, true);
    if (!s.packaged) throw ToolError(file + U8(u8"：不是打包好的程序"));
    // The subject's text is in code page 936, so --gbk passes it on unchanged.
    const std::string text = gbk ? s.text : GbkToUtf8(s.text);
    if (out.empty()) {
      Say(stdout, text);
    } else {
      // Opened only after loading and conversion have succeeded, so a file that is not a packaged
      // program leaves SCRIPT untouched. Commit must follow the complete Write.
      OutputFile output(out, false, force);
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
