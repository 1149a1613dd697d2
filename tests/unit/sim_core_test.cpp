// The simulated desktop's shared parts: how a logged call reads, the two
// logging switches, results and the log sink; and keyboard hooks that each
// get back the context they were installed with.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/sim/sim_core.h"
#include "platform/sim/sim_desktop.h"

namespace tamblo {
namespace {

TEST(SimLogTest, ArgumentsReadByTheirType) {
  struct Case {
    const char* what;
    std::function<void(SimCore&)> call;
    std::string args;
  };
  const std::string withZero("a\0\"b", 4);
  const Case cases[] = {
      {"no arguments", [](SimCore& c) { c.Record("X"); }, ""},
      // A byte is a number, not a character.
      {"a byte", [](SimCore& c) { c.Record("X", uint8_t{65}); }, "65"},
      {"the largest DWORD", [](SimCore& c) { c.Record("X", uint32_t{0xFFFFFFFF}); }, "4294967295"},
      {"HWND_TOPMOST", [](SimCore& c) { c.Record("X", intptr_t{-1}); }, "-1"},
      {"a literal as it is", [](SimCore& c) { c.Record("X", "NULL", 5); }, "NULL, 5"},
      {"a byte text quoted, bytes kept", [&](SimCore& c) { c.Record("X", ByteText(withZero), std::string("c")); },
       std::string("\"a\0\"b\", \"c\"", 11)},
      {"an absent optional text", [](SimCore& c) { c.Record("X", std::optional<std::string_view>(), 1); }, "NULL, 1"},
      {"a present optional text", [](SimCore& c) { c.Record("X", std::optional<std::string_view>("t")); }, "\"t\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SimCore core;
    c.call(core);
    ASSERT_EQ(core.Log().size(), 1u);
    EXPECT_EQ(core.Log()[0].args, c.args);
    EXPECT_EQ(core.Log()[0].name, "X");
  }
}

TEST(SimLogTest, TheTwoSwitchesAreIndependent) {
  SimCore core;
  core.SetLogging(false);
  core.Record("SetCursorPos", 1, 2);
  core.Result(7);
  core.RecordClock("Sleep", 10);
  ASSERT_EQ(core.Log().size(), 1u);  // a clock call still lands with logging off
  EXPECT_EQ(core.Log()[0].Text(), "Sleep(10)");
  core.SetLogClockAndPumpFlag(false);
  core.SetLogging(true);
  core.RecordClock("Sleep", 10);
  core.Record("Beep", 1, 2);
  ASSERT_EQ(core.Log().size(), 2u);
  EXPECT_EQ(core.Log()[1].Text(), "Beep(1, 2)");
}

TEST(SimLogTest, ASinkGetsEachCallWithItsResultOnce) {
  SimCore core;
  std::vector<std::string> seen;
  core.SetLogSink([&](const SimCall& call) { seen.push_back(call.Text()); });
  core.Record("FindWindowA", "NULL", ByteText("a"));
  core.Result(uintptr_t{0x20000});
  EXPECT_TRUE(seen.empty());  // its result could still come
  core.Advance(5);
  core.Record("GetWindowRect", uintptr_t{0x20000});
  core.FlushLog();
  core.FlushLog();
  EXPECT_EQ(seen, (std::vector<std::string>{"FindWindowA(NULL, \"a\") -> 131072", "GetWindowRect(131072)"}));
  EXPECT_TRUE(core.Log().empty());
}

// ---- keyboard hooks ----

struct HookWatch {
  Platform* platform = nullptr;
  HandleValue hook = 0;
  std::vector<uint32_t> keys;
  bool unhookOnFirstKey = false;
};

intptr_t WatchHook(void* context, int code, uintptr_t wParam, intptr_t lParam) {
  auto* watch = static_cast<HookWatch*>(context);
  if (wParam == win::kWmKeyDown) watch->keys.push_back(reinterpret_cast<const KeyboardHookRecord*>(lParam)->vkCode);
  if (watch->unhookOnFirstKey) watch->platform->UnhookWindowsHookEx(watch->hook);
  return watch->platform->CallNextHookEx(watch->hook, code, wParam, lParam);
}

TEST(SimHookTest, EachHookGetsItsOwnContextUntilItIsRemoved) {
  SimDesktop desk;
  HookWatch first, second;
  first.platform = second.platform = &desk;
  second.unhookOnFirstKey = true;  // removed from inside its own call
  first.hook = desk.SetWindowsHookExA(win::kWhKeyboardLl, WatchHook, &first, desk.ModuleHandle(), 0);
  second.hook = desk.SetWindowsHookExA(win::kWhKeyboardLl, WatchHook, &second, desk.ModuleHandle(), 0);
  ASSERT_NE(first.hook, 0u);
  ASSERT_NE(second.hook, 0u);
  EXPECT_EQ(desk.InstalledHooks(), 2u);
  desk.ScheduleKeyEvent(10, 'A', true);
  desk.ScheduleKeyEvent(20, 'B', true);
  desk.PumpUntil(30);
  EXPECT_EQ(first.keys, (std::vector<uint32_t>{'A', 'B'}));
  EXPECT_EQ(second.keys, (std::vector<uint32_t>{'A'}));
  EXPECT_EQ(desk.InstalledHooks(), 1u);
  // The context is not part of the call as the log shows it.
  EXPECT_EQ(desk.CallsTo("SetWindowsHookExA")[0], "SetWindowsHookExA(13, 4194304, 0) -> " + std::to_string(first.hook));
}

}  // namespace
}  // namespace tamblo
