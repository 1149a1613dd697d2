// tamblo pack: appends a script package to a copy of the runner.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/lint/check.h"
#include "commands.h"
#include "tools/input/encoding.h"
#include "tools/input/runner_locator.h"
#include "script/package_end.h"
#include "script/script_package.h"
#include "tools/input/script_source.h"
#include "tools/input/subject.h"
#include "tools/os/terminal.h"
#include "tools/os/tool_platform.h"

namespace tamblo {

namespace {

const char8_t kPackHelp[] =
    u8"用法：tamblo pack SCRIPT -o OUT [--runner RUNNER] [选项]\n"
    u8"      tamblo pack RUNNER SCRIPT -o OUT [选项]\n"
    u8"\n"
    u8"写出 OUT：RUNNER（不带脚本的 tamblo 运行程序）的副本，末尾附上 SCRIPT 作为\n"
    u8"脚本包。不指定 RUNNER 时用安装好的运行程序：依次找本工具旁边的 tamblo.exe、\n"
    u8"../share/tamblo/tamblo.exe、../win/tamblo.exe（相对本工具所在的目录）。\n"
    u8"SCRIPT 可以是代码页 936 或 UTF-8（带不带 BOM 都行）：UTF-8 会被转换，换行一律\n"
    u8"变成 CR LF。OUT 不能是 RUNNER 或 SCRIPT；它先写进同一目录下的临时文件，写完\n"
    u8"才改名到位，所以不会留下写了一半的文件。\n"
    u8"OUT 的大小补齐到 8 的倍数（补的零字节在运行程序和脚本包之间），签名工具就不必\n"
    u8"在脚本包后面补齐。RUNNER 带有签名时，先去掉它的证书表：签名之后附加的内容会\n"
    u8"破坏签名，所以 OUT 总是没有签名的，要签名就在打包之后签。\n"
    u8"\n"
    u8"  -o, --output OUT   输出文件；它必须是普通文件或还不存在\n"
    u8"  --runner RUNNER    要复制的运行程序\n"
    u8"  --force            OUT 已存在时替换它（没有这个选项就不替换）\n"
    u8"  --encoding ENC     按 ENC（utf-8 或 gbk）读取 SCRIPT，不自动判断\n"
    u8"  --check            先检查脚本（同 tamblo check），有错误就不打包\n"
    u8"  --allow-errors     与 --check 一起用：有错误也打包（错误照样列出）\n"
    u8"\n"
    u8"退出状态：0 成功，1 输入有错或写不成，2 用法不对。\n";

}  // namespace

int PackCommand(int argc, char** argv) {
  std::string runner, script, out, runnerOption;
  bool check = false, allowErrors = false, force = false;
  SourceEncoding encoding = SourceEncoding::Auto;
  for (int i = 0; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      return PrintHelp(kPackHelp);
    } else if (a == "-o" || a == "--output" || a == "--encoding" || a == "--runner") {
      if (i + 1 >= argc) return UsageError("pack", a + U8(u8" 后面要跟一个值"));
      const std::string v = argv[++i];
      if (a == "--encoding") {
        if (!ParseEncoding(v, encoding)) return UsageError("pack", U8(u8"--encoding 只能是 utf-8 或 gbk，不是 ") + v);
      } else if (a == "--runner") {
        runnerOption = v;
      } else {
        out = v;
      }
    } else if (a == "--check") {
      check = true;
    } else if (a == "--allow-errors") {
      allowErrors = true;
    } else if (a == "--force") {
      force = true;
    } else if (!a.empty() && a[0] == '-') {
      return UsageError("pack", U8(u8"没有这个选项：") + a, kPackHelp);
    } else if (runner.empty()) {
      runner = a;
    } else if (script.empty()) {
      script = a;
    } else {
      return UsageError("pack", U8(u8"参数太多"), kPackHelp);
    }
  }
  // One file named: it is the script, and the runner comes from --runner or
  // the installed one. Two: the runner and the script, as before.
  if (script.empty()) std::swap(runner, script);
  if (!runner.empty() && !runnerOption.empty())
    return UsageError("pack", U8(u8"运行程序指定了两次（RUNNER 和 --runner）"), kPackHelp);
  if (script.empty() || out.empty()) return UsageError("pack", U8(u8"要有 SCRIPT 和 -o OUT"), kPackHelp);
  if (allowErrors && !check) return UsageError("pack", U8(u8"--allow-errors 只能与 --check 一起用"));
  try {
    if (runner.empty()) runner = runnerOption.empty() ? FindRunner(ToolExecutablePath()) : runnerOption;
    if (SameFile(out, runner) || SameFile(out, script) || out == runner || out == script)
      throw ToolError(out + U8(u8"：输出不能是运行程序或脚本本身"));
    std::string runnerBytes = ReadInputFile(runner);
    if (!IsExecutable(runnerBytes)) throw ToolError(runner + U8(u8"：不是 Windows 可执行文件"));
    if (CarriesPackage(runnerBytes)) throw ToolError(runner + U8(u8"：已经带有脚本包；请用不带脚本的运行程序"));
    // A package appended after a certificate table would break the
    // signature and lie where no reader looks: a signed runner's table is
    // dropped first, its directory entry zeroed and its checksum set again,
    // so that it is the runner as it was before signing and the program an
    // unsigned file that its author signs again.
    const PackageEnd runnerEnd = FindPackageEnd(runnerBytes);
    if (runnerEnd.table == CertificateTable::Malformed)
      throw ToolError(runner + U8(u8"：签名目录损坏（证书表不在文件末尾或不是证书）；请用未签名的运行程序"));
    const bool wasSigned = runnerEnd.table == CertificateTable::Sound;
    if (wasSigned) {
      runnerBytes.resize(static_cast<size_t>(runnerEnd.tableOffset));
      runnerBytes.replace(static_cast<size_t>(runnerEnd.directoryOffset), 8, 8, '\0');
      const uint32_t sum = PeChecksum(runnerBytes, runnerEnd.checksumOffset);
      for (int k = 0; k < 4; ++k)
        runnerBytes[static_cast<size_t>(runnerEnd.checksumOffset) + static_cast<size_t>(k)] =
            static_cast<char>(sum >> (8 * k) & 0xFF);
    }
    const std::string scriptBytes = ReadInputFile(script);
    CheckLineCount(script, scriptBytes);
    ScriptText source;
    size_t scriptSize = 0;
    if (check) {
      source = ScriptTextFromSource(script, scriptBytes, encoding, nullptr, &scriptSize);
      AppendPackageLength(source.text);
      ScriptPackage pkg;
      pkg.SetText(source.text);
      int errors = 0;
      for (const Finding& f : CheckPackage(pkg)) {
        if (f.level != Level::Error) continue;
        ++errors;
        Say(stderr, FindingLine(script, f));
      }
      if (errors > 0 && !allowErrors)
        throw ToolError(script + U8(u8"：有 ") + std::to_string(errors) +
                        U8(u8" 个错误，没有打包（加 --allow-errors 仍然打包）"));
      OutputFile file(out, true, force);
      file.Write(runnerBytes);
      file.Write(std::string(GapBeforePackage(runnerBytes.size(), source.text.size()), '\0'));
      file.Write(source.text);
      file.Commit();
    } else {
      // The package text goes to the output as it is converted, so that a
      // large script is held once, as read.
      OutputFile file(out, true, force);
      file.Write(runnerBytes);
      const uint64_t runnerSize = runnerBytes.size();
      runnerBytes = std::string();
      // A file that is not UTF-8 after all starts again after the runner.
      source = ScriptTextFromSource(
          script, scriptBytes, encoding, [&file](std::string_view piece) { file.Write(piece); }, &scriptSize,
          [&file, runnerSize] { file.Rewind(runnerSize); });
      // The gap that aligns the program depends on the converted size: the
      // text already written moves by it rather than being converted again.
      file.InsertZeros(runnerSize, GapBeforePackage(runnerSize, uint64_t{scriptSize} + 4));
      file.Write(PackageLengthBytes(scriptSize));
      file.Commit();
    }
    Say(stderr, U8(u8"tamblo pack：已写出 ") + out + U8(u8"（脚本编码：") + source.readAs + U8(u8"，") +
                    std::to_string(scriptSize) + U8(u8" 字节）\n"));
    if (wasSigned)
      Say(stderr, U8(u8"tamblo pack：运行程序 ") + runner + U8(u8" 带有签名：已去掉它的证书表；") + out +
                      U8(u8" 没有签名，要重新签名\n"));
  } catch (const ToolError& e) {
    return Failure("pack", e);
  }
  return 0;
}

}  // namespace tamblo
