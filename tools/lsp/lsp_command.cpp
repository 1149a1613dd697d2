// tamblo lsp: the language server on standard input and output.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "server.h"
#include "tools/cli/commands.h"
#include "tools/os/terminal.h"
#include "tools/os/tool_error.h"
#include "transport.h"
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace tamblo {

namespace {

const char8_t kLspHelp[] =
    u8"用法：tamblo lsp\n"
    u8"\n"
    u8"在标准输入和输出上运行语言服务器（Language Server Protocol），供编辑器启动：\n"
    u8"检查结果随输入显示，悬停显示参考条目，补全关键字、键名、段名和标签，\n"
    u8"跳到段和标签的定义。\n";

}  // namespace

// Reads messages from standard input and writes to standard output until
// `exit` or the end of the input; returns the exit status.
int LspCommand(int argc, char** argv) {
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") return PrintHelp(kLspHelp);
    // Editors' clients often pass --stdio; standard input and output is the only channel.
    if (a == "--stdio") continue;
    return UsageError("lsp", U8(u8"没有这个选项：") + a, kLspHelp);
  }
#ifdef _WIN32
  // The lengths in the headers count bytes: no CR LF translation.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  Server server;
  std::string body, problem;
  std::vector<std::string> out;
  for (;;) {
    const ReadResult read = ReadMessage(stdin, body, problem);
    if (read == ReadResult::End) break;
    out.clear();
    if (read == ReadResult::Bad) {
      out.push_back(Server::FramingError(problem));
    } else {
      server.Handle(body, out);
    }
    for (const std::string& message : out) {
      if (!WriteMessage(stdout, message)) return 1;
    }
    if (server.Exited()) return server.ExitCode();
  }
  // The client went away without exit.
  return 1;
}

}  // namespace tamblo
