// tamblo: the command-line companion for script authors.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "commands.h"
#include "help.h"
#include "script/version.h"
#include "tools/os/tool_error.h"
#include "tools/os/terminal.h"
#include "tools/os/tool_platform.h"

namespace {

const char8_t kHelp[] =
    u8"用法：tamblo 命令 [参数]\n"
    u8"\n"
    u8"命令：\n"
    u8"  check FILE                  找出脚本会悄悄出错的地方\n"
    u8"  sim FILE                    在模拟的桌面上运行主段，列出它做的每件事\n"
    u8"  test SCRIPT|DIR             运行脚本旁边的场景，检查它们说的是否做到\n"
    u8"  info FILE                   信息窗口显示的内容、各段、热键\n"
    u8"  unpack FILE [-o SCRIPT]     取出打包好的程序里的脚本\n"
    u8"  pack SCRIPT -o OUT          把脚本包附到运行程序的副本上\n"
    u8"  help [KEYWORD]              列出语句，或语句参考里的一条\n"
    u8"  record -o FILE              把鼠标按键和键盘录成一个脚本包（Windows）\n"
    u8"  lsp                         语言服务器，供编辑器启动（标准输入和输出）\n"
    u8"\n"
    u8"tamblo 命令 --help 列出一个命令的选项；tamblo --version 显示版本。\n"
    u8"退出状态：0 成功；1 输入有错（sim：运行静默中止）、文件读不了或写不成；\n"
    u8"2 用法不对；3 sim 到了时间或步数的上限。\n";

int Dispatch(int argc, char** argv) {
  if (argc < 2) return tamblo::UsageError("", tamblo::U8(u8"要有一个命令"), kHelp);
  const char* command = argv[1];
  if (!strcmp(command, "--help") || !strcmp(command, "-h")) return tamblo::PrintHelp(kHelp);
  if (!strcmp(command, "--version") || !strcmp(command, "version")) {
    tamblo::Say(stdout, std::string("tamblo ") + TAMBLO_VERSION + "\n");
    return 0;
  }
  if (!strcmp(command, "help")) return tamblo::HelpCommand(argc - 2, argv + 2);
  if (!strcmp(command, "sim")) return tamblo::SimCommand(argc - 2, argv + 2);
  if (!strcmp(command, "test")) return tamblo::TestCommand(argc - 2, argv + 2);
  if (!strcmp(command, "pack")) return tamblo::PackCommand(argc - 2, argv + 2);
  if (!strcmp(command, "check")) return tamblo::CheckCommand(argc - 2, argv + 2);
  if (!strcmp(command, "info")) return tamblo::InfoCommand(argc - 2, argv + 2);
  if (!strcmp(command, "unpack")) return tamblo::UnpackCommand(argc - 2, argv + 2);
  if (!strcmp(command, "record")) return tamblo::RecordCommand(argc - 2, argv + 2);
  if (!strcmp(command, "lsp")) return tamblo::LspCommand(argc - 2, argv + 2);
  return tamblo::UsageError("", tamblo::U8(u8"没有这个命令：") + command, kHelp);
}

}  // namespace

int main(int argc, char** argv) {
  tamblo::PrepareTerminal();
  std::vector<std::string> arguments = tamblo::ToolArguments(argc, argv);
  std::vector<char*> pointers;
  for (std::string& a : arguments) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  int status;
  try {
    status = Dispatch(static_cast<int>(arguments.size()), pointers.data());
  } catch (const std::bad_alloc&) {
    // Out of memory (a memory limit, a --screen of 16384x16384 is 1 GiB of
    // pixels): a message and status 1, not an abort by an uncaught exception
    // with status 134; unwinding removes a pack's temporary file.
    tamblo::Say(stderr, tamblo::U8(u8"tamblo：内存不足\n"));
    return 1;
  }
  // A full disk or a closed pipe on standard output is a failure of the
  // command, whatever it had to say; said also when the command failed
  // anyway (a check with errors), unless it was said already.
  errno = 0;
  if (fflush(stdout) != 0 || ferror(stdout)) {
    tamblo::ReportStdoutError(tamblo::StdoutWriteError() ? tamblo::StdoutWriteError() : errno);
    status = 1;
  }
  return status;
}
