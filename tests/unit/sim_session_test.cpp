// The simulated session: how a run starts as a user would start it, how
// each bound ends it, and what it leaves behind.
#include "host/sim_session.h"

#include <gtest/gtest.h>

#include "sim_fixture.h"

namespace tamblo {
namespace {

std::vector<uint64_t> MarkTimes(const SimDesktop& desk) {
  std::vector<uint64_t> out;
  for (const SimCall& call : desk.Log()) {
    if (call.name == "SetCursorPos") out.push_back(call.time);
  }
  return out;
}

TEST(SimSession, StartsAsAUserWouldAndEndsAtTheTimeLimit) {
  struct Case {
    const char* name;
    const char* header;
    std::vector<uint64_t> marks;  // when the main section's one line ran
    bool never;                   // the start hotkey is not registered
    const char* unregistered;
  } cases[] = {
      {"automatic start: by itself after 100 ms", "[自启动]<无>", {100}, false, ""},
      {"a start hotkey: pressed at 500 ms", "[CTRL+F5]<CTRL+F6>", {500}, false, ""},
      {"no start hotkey: the main section at 500 ms", "[无]<无>", {500}, false, ""},
      {"a start hotkey that cannot be registered: never", "[ALT+P]<无>", {}, true, "ALT+P"},
      {"a start hotkey that is no key: never", "[CTRL+NOKEY]<无>", {}, true, "CTRL+NOKEY"},
      {"an empty start hotkey: never", "[]<无>", {}, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimDesktop desk;
    SimSession session(desk, PackagedRunner({c.header, "demo", "x", Mark(1), "结束"}));
    SimScenario scenario;
    scenario.startAsAUserWould = true;
    scenario.timeLimitMs = 3000;
    const SimResult result = session.Run(scenario);
    EXPECT_TRUE(result.created);
    EXPECT_EQ(MarkTimes(desk), c.marks);
    EXPECT_EQ(result.startUnregistered, c.never);
    EXPECT_EQ(result.unregisteredStart, c.unregistered);
    EXPECT_EQ(result.reached, SimLimit::None);
    // Quit from the tray menu 1 s after the limit; the host window destroyed.
    EXPECT_EQ(result.stoppedAt, 4000u);
    EXPECT_TRUE(desk.Terminated());
    EXPECT_TRUE(desk.TrayState().removed);
    EXPECT_TRUE(desk.HotKeys().empty());
    EXPECT_EQ(desk.OpenHandles(), 0u);
    EXPECT_TRUE(desk.FileExistsInModel(desk.ExecutablePath()));
  }
}

// Without startAsAUserWould only the scenario's own events start a run.
TEST(SimSession, EventsArriveAtTheirTimes) {
  SimDesktop desk;
  SimSession session(desk, PackagedRunner({"[CTRL+F5]<无>", "demo", "x", Mark(1), "结束"}));
  SimScenario scenario;
  scenario.hotkeys = {{700, win::kModControl, 116}, {1900, win::kModControl, 116}};
  scenario.menuItems = {{2500, kMenuItemQuit}};
  scenario.timeLimitMs = 10000;
  const SimResult result = session.Run(scenario);
  EXPECT_EQ(MarkTimes(desk), std::vector<uint64_t>({700, 1900}));
  EXPECT_EQ(result.stoppedAt, 2500u);  // the quit in the scenario ended it
  EXPECT_EQ(result.reached, SimLimit::None);
}

// The time limit stops the run as its stop hotkey would: what the script
// holds stays held; a limit of steps or wall-clock time stops it and quits
// at once.
TEST(SimSession, EachBoundEndsTheRun) {
  struct Case {
    const char* name;
    std::vector<std::string> body;
    uint64_t stepLimit, wallLimitMs;
    SimLimit reached;
  } cases[] = {
      {"virtual time", {"x", "键盘[SHIFT]按下", "延时[10]分"}, 0, 0, SimLimit::None},
      {"steps, a loop that lets no time pass",
       {"x", "键盘[SHIFT]按下", "：a", "跳到语句[2]"},
       5000,
       0,
       SimLimit::Steps},
      {"wall-clock time", {"x", "键盘[SHIFT]按下", "：a", "跳到语句[2]"}, 0, 50, SimLimit::Wall},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimDesktop desk;
    desk.SetLogClockAndPump(false);
    std::vector<std::string> lines = {"[自启动]<无>", "demo"};
    lines.insert(lines.end(), c.body.begin(), c.body.end());
    lines.push_back("结束");
    SimSession session(desk, PackagedRunner(lines));
    SimScenario scenario;
    scenario.timeLimitMs = 2000;
    scenario.stepLimit = c.stepLimit;
    scenario.wallLimitMs = c.wallLimitMs;
    uint64_t wall = 0;
    scenario.wallClockMs = [&wall] { return wall++; };  // a millisecond per look
    const SimResult result = session.Run(scenario);
    EXPECT_EQ(result.reached, c.reached);
    EXPECT_FALSE(session.GetHost().Fields().Running);
    EXPECT_TRUE(desk.KeyDownState(0x10));  // no bound lets go of Shift
    EXPECT_TRUE(desk.Terminated());
    if (c.reached == SimLimit::None) {
      EXPECT_EQ(result.stoppedAt, 3000u);
    } else {
      // Stopped inside the run, which never let time pass.
      EXPECT_EQ(result.stoppedAt, 100u);
    }
    if (c.reached == SimLimit::Steps) {
      EXPECT_GE(result.steps, 5000u);
      EXPECT_LT(result.steps, 5000u + 1024u);
    }
  }
}

// A caller's own reason (tamblo sim: its output refused a write) stops the
// run the same way, and the first reason given is the one reported.
TEST(SimSession, StopForTheCallersOwnReason) {
  SimDesktop desk;
  SimSession session(desk, PackagedRunner({"[自启动]<无>", "demo", "：a", Mark(1), "跳到语句[1]", "结束"}));
  int marks = 0;
  desk.SetLogSink([&](const SimCall& call) {
    if (call.name == "SetCursorPos" && ++marks == 3) session.Stop(SimLimit::Stopped);
  });
  SimScenario scenario;
  scenario.stepLimit = 1'000'000;
  const SimResult result = session.Run(scenario);
  EXPECT_EQ(result.reached, SimLimit::Stopped);
  EXPECT_LE(marks, 4);  // the run ended at its next line
  EXPECT_TRUE(desk.Terminated());
}

TEST(SimSession, RefusedTrayIconEndsAtStartUp) {
  SimDesktop desk;
  desk.RefuseTrayIcon(true);
  SimSession session(desk, PackagedRunner({"[自启动]<无>", "demo", Mark(1), "结束"}));
  const SimResult result = session.Run(SimScenario{});
  EXPECT_FALSE(result.created);
  EXPECT_EQ(result.stoppedAt, 60000u);  // after a minute of asking again
  EXPECT_TRUE(MarkTimes(desk).empty());
}

}  // namespace
}  // namespace tamblo
