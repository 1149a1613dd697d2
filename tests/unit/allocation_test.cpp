// Executed lines allocate nothing: a run of a section of 100 groups of
// statements makes as many allocations as a run of one of 1,000. Its own
// program, since it replaces the global operator new to count.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "host/host.h"
#include "interp/execute.h"
#include "platform/sim/sim_desktop.h"

namespace {
size_t g_allocations = 0;
}

void* operator new(size_t n) {
  ++g_allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace tamblo {
namespace {

ScriptSection Groups(int groups) {
  std::vector<std::string> lines = {"第一行"};
  for (int i = 0; i < groups; ++i) {
    const int base = static_cast<int>(lines.size()) + 1;
    lines.push_back("鼠标移至[X" + std::to_string(i % 1000) + "Y100]");
    lines.push_back("延时[0]毫秒");
    lines.push_back("键盘[A]单击");
    lines.push_back("单击鼠标左键");
    lines.push_back("返回脚本第(" + std::to_string(base) + ")[2]");
    lines.push_back("跳到语句[" + std::to_string(base + 7) + "]");
    lines.push_back("// 被跳过");
    lines.push_back("鼠标偏移[X1Y1]");
    lines.push_back("范围(H1I5J1K5)");
    lines.push_back("注释 abc");
  }
  lines.emplace_back("结束");
  return ScriptSection(std::move(lines));
}

TEST(Allocation, ExecutedLinesAllocateNothing) {
  SimDesktop desk;
  desk.SetLogging(false);
  desk.SetLogClockAndPump(false);
  ScriptPackage pkg;
  HostFields fields;
  RunContext ctx(desk, pkg, fields);
  Interpreter interp(ctx);
  const ScriptSection small = Groups(100), large = Groups(1000);
  const auto allocationsOf = [&](const ScriptSection& list) {
    fields.Running = true;
    const size_t before = g_allocations;
    desk.ClearButtonEvents();  // the desktop's own record of clicks, kept apart
    interp.ExecuteLines(list);
    return g_allocations - before;
  };
  allocationsOf(large);  // the first run may set up what every run keeps
  const size_t a = allocationsOf(small), b = allocationsOf(large);
  EXPECT_EQ(a, b) << "allocations grow with the lines executed";
}

}  // namespace
}  // namespace tamblo
