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
#include "script/script_package.h"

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

// The line list is reserved from a count of the text's LFs, so that a
// package of many short lines does not grow it by doubling (holding the old
// and the new list at once): a text of 200,000 lines makes as many
// allocations as one of 1,000. An LF count that misses some would show as
// more. The texts repeat one line, so that the section index never grows;
// "\n" alone fills every byte of a word with an LF, the most a count per
// byte can hold before it is added up.
TEST(Allocation, PackageLineListIsReservedOnce) {
  for (const std::string line : {"\n", "ab\n", "\xBD\xE1\xCA\xF8\r\n", "x\n\n"}) {
    SCOPED_TRACE(testing::PrintToString(line));
    const auto allocationsOf = [&](int lines) {
      std::string text;
      for (int i = 0; i < lines; ++i) text += line;
      ScriptPackage pkg;
      const size_t before = g_allocations;
      pkg.TakeText(std::move(text));
      const size_t made = g_allocations - before;
      EXPECT_EQ(pkg.Count(), lines * (line == "x\n\n" ? 2 : 1));
      return made;
    };
    EXPECT_EQ(allocationsOf(1000), allocationsOf(200000)) << "the line list grew as it was filled";
  }
}

}  // namespace
}  // namespace tamblo
