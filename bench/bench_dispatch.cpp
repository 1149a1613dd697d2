// Dispatch cost of the execution loop: a long section of lines that match no
// keyword, run by ExecuteLines on the simulated desktop, against a bare loop
// over the same lines that only tests for the end line. Prints the ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "host/script_package.h"
#include "interp/execute.h"
#include "platform/sim/sim_desktop.h"

namespace tamblo {
namespace {

constexpr int kLines = 100000;

// Lines an author writes that run nothing: comments, labels, typos, notes.
ScriptSection NoKeywordSection() {
  const char* kinds[] = {"//移动到按钮上", "：开始", "延迟[5]秒", "鼠标一致[X1Y2]", "abc", "等待", "   ", "x^y■"};
  std::vector<std::string> lines;
  lines.reserve(kLines + 2);
  lines.emplace_back("第一行");
  for (int i = 0; i < kLines; ++i) lines.emplace_back(kinds[i % 8]);
  lines.emplace_back("结束");
  return ScriptSection(std::move(lines));
}

void BM_ExecuteLinesNoKeyword(benchmark::State& state) {
  const ScriptSection list = NoKeywordSection();
  SimDesktop desk;
  desk.SetLogClockAndPump(false);
  ScriptPackage pkg;
  HostFields fields;
  RunContext ctx(desk, pkg, fields);
  Interpreter interp(ctx);
  for (auto _ : state) {
    fields.Running = true;
    interp.ExecuteLines(list);
    desk.ClearLog();
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_ExecuteLinesNoKeyword)->Unit(benchmark::kMillisecond);

void BM_BareLoop(benchmark::State& state) {
  const ScriptSection list = NoKeywordSection();
  for (auto _ : state) {
    int position = 1;
    while (list.At(position) != kEndLine) {
      benchmark::DoNotOptimize(list.At(position).data());
      ++position;
    }
    benchmark::DoNotOptimize(position);
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_BareLoop)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's time per iteration for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && run.iterations > 0)
        perIteration[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
  }
  std::map<std::string, double> perIteration;
};

}  // namespace
}  // namespace tamblo

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  tamblo::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto& t = reporter.perIteration;
  if (t.count("BM_ExecuteLinesNoKeyword") && t.count("BM_BareLoop") && t["BM_BareLoop"] > 0) {
    const double execMs = t["BM_ExecuteLinesNoKeyword"], bareMs = t["BM_BareLoop"];
    printf("\nno-keyword lines per second: ExecuteLines %.3g, bare loop %.3g\n", tamblo::kLines / execMs * 1e3,
           tamblo::kLines / bareMs * 1e3);
    printf("dispatch ratio (ExecuteLines / bare loop): %.2f\n", execMs / bareMs);
  }
  benchmark::Shutdown();
  return 0;
}
