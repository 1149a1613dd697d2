// What the tools write for their users: UTF-8, in Chinese, with option
// names in ASCII and paths exactly as the user gave them.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "tool_error.h"

namespace tamblo {

// Writes UTF-8 text as it stands. A write to standard output that fails
// keeps its error number for StdoutWriteError.
void Say(FILE* stream, std::string_view utf8);
// The error number of the first failed write to standard output through
// Say, or 0. stdio reports a failed write only once: by the final flush the
// buffer is gone and errno says nothing, so the reason is kept here.
int StdoutWriteError();
// "tamblo：写标准输出出错：REASON" on standard error, once per run however
// often it is called (the reason left out when `error` is 0).
void ReportStdoutError(int error);
// Help on standard output; returns exit status 0.
int PrintHelp(const char8_t* help);
// "tamblo COMMAND：MESSAGE" (and the help) on standard error; returns exit status 2.
int UsageError(const char* command, const std::string& message, const char8_t* help = nullptr);
// "tamblo COMMAND：MESSAGE" on standard error; returns exit status 1.
int Failure(const char* command, const ToolError& error);

}  // namespace tamblo
