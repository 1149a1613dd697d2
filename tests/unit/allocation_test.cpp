// Executed lines allocate nothing: a run of a section of 100 groups of
// statements makes as many allocations as a run of one of 1,000. Its own
// program, since it replaces the global operator new to count.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "host/host.h"
#include "interp/execute.h"
#include "mix_section.h"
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

TEST(Allocation, ExecutedLinesAllocateNothing) {
  SimDesktop desk;
  desk.SetLogging(false);
  desk.SetLogClockAndPump(false);
  ScriptPackage pkg;
  HostFields fields;
  RunContext ctx(desk, pkg, fields);
  Interpreter interp(ctx);
  const ScriptSection small = MixSection(100), large = MixSection(1000);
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
