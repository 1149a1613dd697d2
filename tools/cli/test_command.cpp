// tamblo test: runs the scenarios that scripts carry beside them
// (NAME.test.toml beside NAME.txt) and checks what each says must hold.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "commands.h"
#include "script_test.h"
#include "tools/os/terminal.h"
#include "tools/os/tool_error.h"

namespace tamblo {

namespace {

// sizeof also counts the terminating NUL, so the code below uses sizeof kSuffix - 1, which is 10
// characters.
constexpr char kSuffix[] = ".test.toml";

const char8_t kTestHelp[] =
    u8"用法：tamblo test SCRIPT|DIR ...\n"
    u8"\n"
    u8"运行脚本旁边的场景文件（NAME.txt 旁边的 NAME.test.toml）里的每个场景，检查\n"
    u8"它的 [scenario.expect] 说的是否都做到了。DIR：它下面（含子文件夹）每个有场景\n"
    u8"文件的脚本。每个没做到的期望列出期望、运行实际做了什么和相关的脚本行；最后\n"
    u8"一行是“N passed, N failed”。场景文件的写法见 tamblo help test。\n"
    u8"\n"
    u8"退出状态：0 全部通过；1 有没通过的；2 用法不对、场景文件有错（列出文件、行和\n"
    u8"应当怎么写，什么也不运行）或脚本读不了。\n";

struct Subject {
  std::string script, scenarios;
};

// A last line without LF counts, and nothing is counted after a final LF: "a\nb" and "a\nb\n" both
// give 2, an empty file 0.
int CountLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ToolError(path + U8(u8"：读不了"));
  int lines = 0;
  std::string line;
  while (std::getline(in, line)) ++lines;
  return lines;
}

}  // namespace

// Works in three passes: collect script and scenario paths, read every scenario file, then run.
// Usage and read errors therefore return before any scenario has run.
int TestCommand(int argc, char** argv) {
  std::vector<Subject> subjects;
  namespace fs = std::filesystem;
  for (int i = 0; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") return PrintHelp(kTestHelp);
    if (!arg.empty() && arg[0] == '-') return UsageError("test", U8(u8"没有这个选项：") + arg, kTestHelp);
    std::error_code ec;
    // With an error code, a path that cannot be examined is simply not a directory; it is taken as
    // a script and reported by the existence checks later.
    if (fs::is_directory(arg, ec)) {
      std::vector<Subject> found;
      for (fs::recursive_directory_iterator it(arg, ec), stop; !ec && it != stop; it.increment(ec)) {
        const std::string path = it->path().string();
        // The length test comes first because the subtraction in the comparison would wrap around
        // for a path shorter than the suffix.
        if (!it->is_regular_file(ec) || path.size() <= sizeof kSuffix - 1 ||
            path.compare(path.size() - (sizeof kSuffix - 1), std::string::npos, kSuffix) != 0)
          continue;
        // "a/demo.test.toml" gives the script "a/demo.txt". Whether that script exists is checked
        // only in the reading pass.
        found.push_back({path.substr(0, path.size() - (sizeof kSuffix - 1)) + ".txt", path});
      }
      if (ec) return Failure("test", ToolError(arg + U8(u8"：读不了这个文件夹")));
      // Directory iteration has no specified order, so sorting keeps the output the same from run
      // to run. Only this folder's finds are sorted; the arguments keep their given order.
      std::sort(found.begin(), found.end(), [](const Subject& a, const Subject& b) { return a.script < b.script; });
      if (found.empty()) return UsageError("test", arg + U8(u8" 下面没有场景文件（NAME.test.toml）"));
      subjects.insert(subjects.end(), found.begin(), found.end());
    } else {
      const size_t dot = arg.find_last_of('.');
      const size_t slash = arg.find_last_of("/\\");
      // A dot counts as an extension only after the last separator: "demo.txt" gives
      // "demo.test.toml", but "a.b/demo" keeps its whole name and gives "a.b/demo.test.toml".
      const std::string stem =
          dot != std::string::npos && (slash == std::string::npos || dot > slash) ? arg.substr(0, dot) : arg;
      subjects.push_back({arg, stem + kSuffix});
    }
  }
  if (subjects.empty()) return UsageError("test", U8(u8"要有一个脚本或文件夹"), kTestHelp);

  // Every file is read before anything runs: a mistake refuses them all.
  std::vector<std::vector<ScriptScenario>> scenarios;
  try {
    for (const Subject& s : subjects) {
      std::error_code ec;
      if (!fs::exists(s.scenarios, ec)) throw ToolError(s.script + U8(u8"：旁边没有场景文件 ") + s.scenarios);
      if (!fs::exists(s.script, ec)) throw ToolError(s.scenarios + U8(u8"：旁边没有脚本 ") + s.script);
      // One entry is added per subject, in order, so scenarios[i] belongs to subjects[i] in the
      // run below.
      scenarios.push_back(ReadScenarioFile(s.scenarios, s.script, CountLines(s.script)));
    }
  } catch (const ToolError& e) {
    Say(stderr, U8(u8"tamblo test：") + e.what() + "\n");
    return 2;
  }

  int passed = 0, failed = 0;
  for (size_t i = 0; i < subjects.size(); ++i) {
    Say(stdout, subjects[i].script + U8(u8"：\n"));
    for (const ScriptScenario& scenario : scenarios[i]) {
      ScenarioOutcome outcome;
      // A ToolError here ends the whole command with status 2 and no summary line, unlike an unmet
      // expectation, which is counted and lets the next scenario run.
      try {
        outcome = RunScenario(subjects[i].script, scenario, subjects[i].scenarios);
      } catch (const ToolError& e) {
        Say(stderr, U8(u8"tamblo test：") + e.what() + "\n");
        return 2;
      }
      (outcome.passed ? passed : failed)++;
      Say(stdout, (outcome.passed ? U8(u8"  通过  ") : U8(u8"  失败  ")) + scenario.name + "\n");
      for (const std::string& f : outcome.failures) Say(stdout, "        " + f + "\n");
    }
  }
  Say(stdout, std::to_string(passed) + " passed, " + std::to_string(failed) + " failed\n");
  return failed == 0 ? 0 : 1;
}

}  // namespace tamblo
