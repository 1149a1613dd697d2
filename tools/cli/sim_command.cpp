// tamblo sim: runs a package's main section on the simulated desktop, set
// up and driven by a scenario given as options, and prints every call the
// runner makes, then the desktop as the run left it.
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands.h"
#include "host/host.h"
#include "host/sim_session.h"
#include "platform/sim/sim_desktop.h"
#include "script/statement_forms.h"
#include "run_standing.h"
#include "sim_html.h"
#include "sim_lines.h"
#include "sim_options.h"
#include "sim_report.h"
#include "sim_scenario.h"
#include "tools/input/subject.h"
#include "tools/os/terminal.h"
#include "tools/os/tool_platform.h"
#include "tools/os/tool_error.h"

namespace tamblo {

namespace {

// The date rule of --start; the option table reads it through ParseSimStart.

// "YYYY-MM-DD hh:mm:ss", a date that exists, in the range a Windows
// SYSTEMTIME holds.
bool ParseStart(const std::string& text, int* start) {
  int used = 0;
  if (text.size() != 19 ||
      sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%n", &start[0], &start[1], &start[2], &start[3], &start[4],
             &start[5], &used) != 6 ||
      used != 19)
    return false;
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18}) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  if (start[0] < 1601 || !IsRealDate(start[0], start[1], start[2])) return false;
  return start[3] <= 23 && start[4] <= 59 && start[5] <= 59;
}

// Where the call log goes while the run goes on, written as it is made:
// each call on a line, under a line that names the script line it came
// from whenever that changes (as text), or with that line's members (as
// JSON); with `lines`, only the script lines passed, with their times.
class LogPrinter {
 public:
  LogPrinter(const SimOptions& options, SimLineLabels& labels)
      : json_(options.json), lines_(options.lines), labels_(labels) {}
  // False once standard output has refused a write.
  bool Print(const SimCall& call) {
    ++calls_;
    if (lines_) return true;
    if (json_) {
      SimCallLine(call, true, line_, labels_.Json(call.line));
      return Write(line_);
    }
    if (!printedAny_ || call.line.depth != last_.depth || call.line.packageLine != last_.packageLine ||
        call.line.pass != last_.pass) {
      printedAny_ = true;
      last_ = call.line;
      static const std::string kMark = U8(u8"── ");
      if (!Write(kMark) || !Write(labels_.Text(call.line)) || !Write("\n")) return false;
    }
    SimCallLine(call, false, line_);
    return Write(line_);
  }
  bool Print(const SimPass& pass) {
    if (!lines_) return true;
    SimPassLine(pass, json_, labels_, line_);
    return Write(line_);
  }
  uint64_t Calls() const { return calls_; }
  int Error() const { return error_; }  // the errno of the first refused write, or 0

 private:
  bool Write(std::string_view text) {
    if (fwrite(text.data(), 1, text.size(), stdout) == text.size()) return true;
    if (!error_) error_ = errno ? errno : EIO;
    return false;
  }

  bool json_, lines_;
  SimLineLabels& labels_;
  std::string line_;
  SimLine last_;
  bool printedAny_ = false;
  uint64_t calls_ = 0;
  int error_ = 0;
};

}  // namespace

bool ParseSimStart(const std::string& text, int* start) { return ParseStart(text, start); }

int SimCommand(int argc, char** argv) {
  SimOptions options;
  const SimParse parse = ParseSimOptions(std::vector<std::string>(argv, argv + argc), options);
  if (parse.outcome == SimParse::Help) return PrintHelp(SimHelp());
  if (parse.outcome == SimParse::Refused) return UsageError("sim", parse.message, parse.withHelp ? SimHelp() : nullptr);
  SimDesktop desktop;
  SimScenario scenario = BuildSimScenario(options, desktop);

  std::string packagedFile;
  try {
    packagedFile = SimPackagedFile(options.file, options.encoding);
  } catch (const ToolError& e) {
    return Failure("sim", e);
  }

  static char outputBuffer[1 << 16];
  setvbuf(stdout, outputBuffer, _IOFBF, sizeof outputBuffer);
  if (options.html && SameFile(*options.html, options.file))
    return UsageError("sim", U8(u8"--html 不能写到要运行的文件上：") + *options.html);
  SimSession session(desktop, std::move(packagedFile));
  SimLineLabels labels(session.GetHost().Package());
  LogPrinter printer(options, labels);
  std::optional<SimHtmlRecorder> picture;
  if (options.html) picture.emplace(desktop, options, labels);
  desktop.SetLogSink([&](const SimCall& call) {
    if (picture) picture->OnCall(call);
    if (!printer.Print(call)) session.Stop(SimLimit::Stopped);
  });
  scenario.traceLines = true;
  scenario.onPass = [&](const SimPass& pass) {
    if (picture) picture->OnPass(pass);
    if (!printer.Print(pass)) session.Stop(SimLimit::Stopped);
  };
  const SimResult result = session.Run(scenario);
  // The end state is read without adding to the log.
  desktop.SetLogSink(nullptr);
  desktop.SetLogging(false);
  SimEndState end = ReadSimEndState(desktop, session.GetHost().Context().lastError, result, options, printer.Calls());
  end.standing = DescribeStanding(result.standing, session.GetHost().Package());
  Say(stdout, options.json ? SimJsonReport(end) : SimTextReport(end));
  if (picture) {
    try {
      OutputFile page(*options.html, false, true);
      const std::string name = options.file.substr(options.file.find_last_of("/\\") + 1);
      page.Write(picture->Page(name, end));
      page.Commit();
    } catch (const ToolError& e) {
      return Failure("sim", e);
    }
  }
  // Stopped by the session's caller: here, only when the output refused a write.
  if (result.reached == SimLimit::Stopped) {
    ReportStdoutError(printer.Error());
    return 1;
  }
  if (!result.created) return 1;
  if (end.error) return 1;
  return result.reached == SimLimit::None ? 0 : 3;
}

}  // namespace tamblo
