// Figures of the tamblo command on large and endless input, each run as a
// separate process so that its peak memory is its own:
//   - check and pack of a 200 MB UTF-8 script, against a bare read and split
//     of the same file (time and peak memory);
//   - sim of a loop without delays for 60 virtual seconds: peak memory and
//     calls per second of the streamed log.
// Usage: tool_bench TAMBLO WORKDIR   (tool_bench --bare FILE is the baseline)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

#include "bare_read.h"
#include "tools/input/encoding.h"
#include "mix_section.h"

namespace {

double Now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

struct Measured {
  int status;
  double seconds;
  double cpuSeconds;  // user and system time of the child, over all its threads
  long peakKb;
  uint64_t stdoutLines;
};

// Runs argv with standard output counted (or thrown away) and standard error
// kept in `errPath`; wall time and the child's peak resident memory. The
// child is spawned without a copy of this process's memory, so that its peak
// is its own.
Measured Run(std::vector<std::string> args, bool countLines, const std::string& errPath) {
  int pipeFd[2];
  if (pipe(pipeFd) != 0) abort();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFd[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipeFd[0]);
  posix_spawn_file_actions_addclose(&actions, pipeFd[1]);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const double start = Now();
  pid_t child = 0;
  if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0) abort();
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFd[1]);
  uint64_t lines = 0;
  static char buffer[1 << 16];
  for (ssize_t n; (n = read(pipeFd[0], buffer, sizeof buffer)) > 0;) {
    if (countLines) {
      for (ssize_t i = 0; i < n; ++i) lines += buffer[i] == '\n';
    }
  }
  close(pipeFd[0]);
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  const auto cpu = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
  };
  Measured m{WIFEXITED(status) ? WEXITSTATUS(status) : -1, Now() - start, cpu(usage.ru_utime) + cpu(usage.ru_stime),
             usage.ru_maxrss, lines};
  if (m.status != 0) {
    if (FILE* f = fopen(errPath.c_str(), "r")) {
      char line[512];
      if (fgets(line, sizeof line, f)) fprintf(stderr, "%s: exit %d: %s", args[1].c_str(), m.status, line);
      fclose(f);
    }
  }
  return m;
}

// The floor: bare_read.h's read and split, as a process of its own.
int Bare(const char* path) {
  const long lines = BareReadAndSplit(path);
  if (lines < 0) return 1;
  printf("%ld\n", lines);
  return 0;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f || fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || fclose(f) != 0) {
    fprintf(stderr, "tool_bench: cannot write %s\n", path.c_str());
    exit(1);
  }
}

// A UTF-8 script of about `bytes` bytes: the realistic mix of statements,
// section after section, with nothing the lint reports.
std::string BigScript(size_t bytes) {
  std::string body;
  const tamblo::ScriptSection mix = tamblo::MixSection(40);
  for (const std::string& line : mix.Lines()) {
    // The mix's line that matches no keyword becomes a comment, keeping the line numbers.
    if (line != "结束") body += tamblo::GbkToUtf8(line == "注释 abc" ? "// 注释 abc" : line) + "\n";
  }
  std::string out = tamblo::GbkToUtf8("[自启动]<无>\n主\n");
  int sections = 0;
  while (out.size() < bytes) {
    out += body;
    out += tamblo::GbkToUtf8("结束\n段") + std::to_string(++sections) + "\n";
  }
  return out + body + tamblo::GbkToUtf8("结束\n");
}

void Row(const char* name, double value, const char* format, const char* goal) {
  char text[32];
  snprintf(text, sizeof text, format, value);
  printf("%-52s %12s %12s\n", name, text, goal);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && !strcmp(argv[1], "--bare")) return Bare(argv[2]);
  if (argc == 3 && !strcmp(argv[1], "--generate")) {
    const std::string text = BigScript(200u << 20);
    WriteFile(argv[2], text);
    printf("script: %.1f MB, UTF-8, %zu lines\n", static_cast<double>(text.size()) / (1 << 20),
           static_cast<size_t>(std::count(text.begin(), text.end(), '\n')));
    return 0;
  }
  if (argc != 3) {
    fprintf(stderr, "usage: tool_bench TAMBLO WORKDIR\n");
    return 2;
  }
  const std::string tool = argv[1], dir = argv[2], self = "/proc/self/exe";
  char selfPath[4096];
  const ssize_t n = readlink(self.c_str(), selfPath, sizeof selfPath - 1);
  if (n <= 0) return 1;
  selfPath[n] = '\0';

  const std::string err = dir + "/stderr.txt";
  const std::string script = dir + "/big-script.txt", runner = dir + "/bench-runner.exe", out = dir + "/big.exe";
  // Written by a child, so that this process stays small: a spawned child's
  // peak memory counts what it shared with its parent before exec.
  const Measured generate = Run({selfPath, "--generate", script}, false, err);
  if (generate.status != 0) return 1;
  WriteFile(runner, "MZ" + std::string(100 * 1024, 'x') + std::string(4, '\0'));
  FILE* sizeOf = fopen(script.c_str(), "rb");
  if (!sizeOf) return 1;
  fseek(sizeOf, 0, SEEK_END);
  const long fileKb = ftell(sizeOf) / 1024;
  fclose(sizeOf);
  printf("script: %.1f MB (%s)\n", static_cast<double>(fileKb) / 1024, script.c_str());

  // Best of three for each, the file in the page cache after the first.
  auto best = [](auto run) {
    Measured m = run();
    for (int i = 0; i < 2; ++i) {
      Measured again = run();
      if (again.seconds < m.seconds) m = again;
    }
    return m;
  };
  const Measured bare = best([&] { return Run({selfPath, "--bare", script}, false, err); });
  const Measured check = best([&] { return Run({tool, "check", "--quiet", script}, false, err); });
  const Measured pack = best([&] { return Run({tool, "pack", runner, script, "-o", out, "--force"}, false, err); });
  // The lint runs on up to four threads: the processor time is shown beside the wall time.
  printf("bare read and split: %.3f s (processor %.3f s), peak %ld KB\n", bare.seconds, bare.cpuSeconds, bare.peakKb);
  printf("check: exit %d, %.3f s (processor %.3f s), peak %ld KB\n", check.status, check.seconds, check.cpuSeconds,
         check.peakKb);
  printf("pack:  exit %d, %.3f s (processor %.3f s), peak %ld KB\n", pack.status, pack.seconds, pack.cpuSeconds,
         pack.peakKb);
  unlink(out.c_str());
  unlink(script.c_str());

  // A loop that never lets virtual time pass: stopped by the wall-clock limit.
  const std::string loop = dir + "/loop.txt";
  WriteFile(loop, tamblo::GbkToUtf8("[自启动]<无>\n循环\nx\n：a\n鼠标移至[X1Y2]\n跳到标签[a]\n结束\n"));
  const Measured sim = Run({tool, "sim", loop, "--time", "60"}, true, err);
  printf("sim of a no-delay loop, --time 60: exit %d, %.2f s, %llu lines, peak %ld KB\n", sim.status, sim.seconds,
         static_cast<unsigned long long>(sim.stdoutLines), sim.peakKb);
  unlink(loop.c_str());

  printf("\n%-52s %12s %12s\n", "figure", "measured", "goal");
  Row("check 200 MB script / bare read and split (x)", check.seconds / bare.seconds, "%.2f", "<= 2");
  Row("pack 200 MB script / bare read and split (x)", pack.seconds / bare.seconds, "%.2f", "<= 2");
  Row("check peak memory / file size (x)", static_cast<double>(check.peakKb) / static_cast<double>(fileKb), "%.2f",
      "<= 2");
  Row("pack peak memory / file size (x)", static_cast<double>(pack.peakKb) / static_cast<double>(fileKb), "%.2f",
      "<= 2");
  Row("sim no-delay loop: peak memory (MB)", static_cast<double>(sim.peakKb) / 1024.0, "%.1f", "<= 64");
  Row("sim no-delay loop: calls per second", static_cast<double>(sim.stdoutLines) / sim.seconds, "%.3g", "(shown)");
  return check.status == 0 && pack.status == 0 ? 0 : 1;
}
