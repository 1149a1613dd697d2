/*
 * Sends the tools' text to stdio streams and pairs each kind of outcome with its exit status. All
 * output goes through Say, so a failed write to standard output is remembered in one place.
 */
#include "terminal.h"

#include <cerrno>

#include "tool_platform.h"

namespace tamblo {

namespace {
int gStdoutError = 0;
}  // namespace

void Say(FILE* stream, std::string_view utf8) {
  // Cleared so that an older error number is not taken for this write's. A failure that sets none
  // is stored as EIO, since 0 means no failure.
  errno = 0;
  if (fwrite(utf8.data(), 1, utf8.size(), stream) != utf8.size() && stream == stdout && !gStdoutError)
    gStdoutError = errno ? errno : EIO;
}

int StdoutWriteError() { return gStdoutError; }

void ReportStdoutError(int error) {
  static bool reported = false;
  if (reported) return;
  reported = true;
  Say(stderr, U8(u8"tamblo：写标准输出出错") + (error ? U8(u8"：") + ErrorText(error) : std::string()) + "\n");
}

int PrintHelp(const char8_t* help) {
  Say(stdout, reinterpret_cast<const char*>(help));
  return 0;
}

int UsageError(const char* command, const std::string& message, const char8_t* help) {
  Say(stderr, std::string("tamblo") + (*command ? " " : "") + command + U8(u8"：") + message + "\n");
  if (help) Say(stderr, std::string("\n") + reinterpret_cast<const char*>(help));
  return 2;
}

int Failure(const char* command, const ToolError& error) {
  Say(stderr, std::string("tamblo ") + command + U8(u8"：") + error.what() + "\n");
  return 1;
}

}  // namespace tamblo
