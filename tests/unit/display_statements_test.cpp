#include "actions/display_statements.h"

#include <algorithm>

#include "sim_fixture.h"
#include "ui/splash.h"

namespace tamblo {
namespace {

class DisplayTest : public SimRunTest {
 protected:
  void SetUp() override { desk.TrayCreate(); }
};

TEST_F(DisplayTest, BalloonTitleTextTimeoutAndTheCut) {
  Run({"x", "弹出气泡[你好]", "弹出气泡[" + std::string(300, 'b') + "]", "结束"});
  ASSERT_EQ(desk.Balloons().size(), 2u);
  EXPECT_EQ(desk.Balloons()[0].title, "提醒！");
  EXPECT_EQ(desk.Balloons()[0].text, "你好");
  EXPECT_EQ(desk.Balloons()[0].timeout, 5000u);
  EXPECT_EQ(desk.Balloons()[0].flags, 1u);
  EXPECT_EQ(desk.Balloons()[1].text, std::string(255, 'b'));
  // Hidden, the icon has nothing to show the balloon at, and it is not added.
  Run({"x", "隐藏本程序", "弹出气泡[a]", "结束"});
  EXPECT_EQ(desk.Balloons().size(), 2u);
  EXPECT_FALSE(desk.TrayState().visible);
}

TEST_F(DisplayTest, HideAndShowActOnlyOnAChange) {
  Run({"x", "隐藏本程序", "隐藏本程序", "显示本程序", "显示本程序", "结束"});
  EXPECT_EQ(desk.CallsTo("TraySetVisible"),
            std::vector<std::string>({"TraySetVisible(false)", "TraySetVisible(true)"}));
  EXPECT_TRUE(desk.TrayState().visible);
  // A notification area that refuses the icon fails the statement.
  Run({"x", "隐藏本程序", "结束"});
  desk.RefuseTrayIcon(true);
  EXPECT_FALSE(Run({"x", "显示本程序", Mark(3), "结束"}));
  EXPECT_TRUE(RunMarks().empty());
}

TEST_F(DisplayTest, MessageBoxOwnerCaptionAndWait) {
  desk.SetMessageBoxOpenMs(1500);
  desk.ClearLog();
  Run({"x", "弹出信息[保存好了]", Mark(3), "结束"});
  ASSERT_EQ(desk.MessageBoxes().size(), 1u);
  EXPECT_EQ(desk.MessageBoxes()[0].text, "保存好了");
  EXPECT_EQ(desk.MessageBoxes()[0].caption, "提醒！");
  EXPECT_EQ(desk.MessageBoxes()[0].type, 0u);
  // No active window: the last active pop-up of the application window owns it.
  EXPECT_EQ(desk.MessageBoxes()[0].owner, SimDesktop::kHostWindow);
  ASSERT_EQ(desk.Log().back().name, "SetCursorPos");
  EXPECT_EQ(desk.Log().back().time, 1500u);  // the run waited for the box
  desk.SetActiveWindow(0x4242);
  Run({"x", "弹出信息[x]", "结束"});
  EXPECT_EQ(desk.MessageBoxes()[1].owner, 0x4242u);
}

TEST_F(DisplayTest, BeepConvertsTheDurationFirst) {
  Run({"x", "鸣响[500](1000)", "鼠标移至[X1Y1]", "结束"});
  EXPECT_EQ(desk.CallsTo("Beep"), std::vector<std::string>({"Beep(1000, 500)"}));
  // The next line runs once the sound has played.
  const auto beep = std::find_if(desk.Log().begin(), desk.Log().end(), [](const auto& c) { return c.name == "Beep"; });
  ASSERT_NE(beep, desk.Log().end());
  ASSERT_EQ(desk.Log().back().name, "SetCursorPos");
  EXPECT_EQ(desk.Log().back().time, beep->time + 500u);
  for (const char* line : {"鸣响[500]", "鸣响(1000)", "鸣响[x](1000)", "鸣响[500](y)"}) {
    SCOPED_TRACE(line);
    desk.ClearLog();
    EXPECT_FALSE(Run({"x", line, "结束"}));
    EXPECT_TRUE(desk.CallsTo("Beep").empty());
  }
}

TEST_F(DisplayTest, LockAndUnlockThroughTheBoundProcedure) {
  Run({"x", "键盘鼠标锁定", "结束"});
  EXPECT_TRUE(desk.InputBlocked());  // stays blocked after the run
  EXPECT_EQ(desk.CallsTo("BlockInput").back(), "BlockInput(" + std::to_string(0x77D4A1B0) + ", -1)");
  EXPECT_NE(fields.BlockInputProc, 0u);
  Run({"x", "解除键盘鼠标锁定", "结束"});
  EXPECT_FALSE(desk.InputBlocked());
  EXPECT_EQ(desk.CallsTo("BlockInput").back(), "BlockInput(" + std::to_string(0x77D4A1B0) + ", 0)");
  // Bound again before every use; a failed binding does nothing.
  desk.FailBinding(true);
  desk.ClearLog();
  Run({"x", "键盘鼠标锁定", "结束"});
  EXPECT_TRUE(desk.CallsTo("BlockInput").empty());
  EXPECT_EQ(fields.BlockInputProc, 0u);
  EXPECT_EQ(desk.CallsTo("LoadLibraryA").size(), 1u);
}

TEST_F(DisplayTest, SplashDurationForms) {
  struct Case {
    const char* line;
    uint32_t interval;
  } cases[] = {
      {"溅射信息[欢迎]3000", 3000},
      {"溅射信息[欢迎]3000^开始■", 3000},
      {"溅射信息[欢迎]100", 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const uint64_t start = desk.Now();
    EXPECT_TRUE(Run({"x", c.line, "结束"}));
    ASSERT_FALSE(desk.Splashes().empty());
    const SimDesktop::Splash& s = desk.Splashes().back();
    EXPECT_EQ(s.text, "欢迎");
    EXPECT_EQ(s.interval, c.interval);
    EXPECT_EQ(fields.SplashText, "欢迎");
    // The run waits for the larger of the duration and the fade-in, plus the fade-out.
    EXPECT_EQ(desk.Now() - start, std::max<uint64_t>(c.interval, 500) + 500);
  }
  for (const char* line : {"溅射信息[欢迎]", "溅射信息[欢迎]3s", "溅射信息[欢迎]^开始■"}) {
    SCOPED_TRACE(line);
    const size_t before = desk.Splashes().size();
    EXPECT_FALSE(Run({"x", line, "结束"}));
    EXPECT_EQ(desk.Splashes().size(), before);
  }
}

TEST_F(DisplayTest, SplashGeometry) {
  // 欢迎 is 24 pixels wide in the model: 34 x 41, centred on 1280 x 1024.
  Run({"x", "溅射信息[欢迎]1000", "结束"});
  const SimDesktop::Splash& s = desk.Splashes().back();
  EXPECT_EQ(s.width, 34);
  EXPECT_EQ(s.height, 41);
  EXPECT_EQ(s.left, (1280 - 34) / 2);
  EXPECT_EQ(s.top, (1024 - 41) / 2);
  // Wider than the screen: a negative left edge, divided toward zero.
  SplashGeometry g = SplashPlacement(1285, {1280, 1024});
  EXPECT_EQ(g.left, -7);
  EXPECT_EQ(g.width, 1295);
}

TEST_F(DisplayTest, SplashOfZeroOrLessClosesAtOnce) {
  const uint64_t start = desk.Now();
  EXPECT_TRUE(Run({"x", "溅射信息[a]0", "溅射信息[b]-5", "结束"}));
  EXPECT_EQ(desk.Splashes().back().interval, 0u);
  EXPECT_EQ(desk.Now() - start, 2000u);  // fade-in and fade-out of each
}

TEST_F(DisplayTest, NestedSplashWindowsCloseInnerFirst) {
  // A stop-free nested run: the host is simulated by a scheduled action
  // that runs a second splash inside the first one's modal loop.
  ScriptSection inner({"x", "溅射信息[inner]500", "结束"});
  desk.ScheduleAction(700, [&] {
    try {
      interp.ExecuteLines(inner);
    } catch (...) {
    }
  });
  Run({"x", "溅射信息[outer]1000", "结束"});
  ASSERT_EQ(desk.Splashes().size(), 2u);
  const SimDesktop::Splash& outer = desk.Splashes()[0];
  const SimDesktop::Splash& innerSplash = desk.Splashes()[1];
  EXPECT_LT(innerSplash.closedAt, outer.closedAt);
  // The outer one's tick came during the inner one; it closes after it.
  EXPECT_EQ(innerSplash.closedAt, 700u + 1000u);
  EXPECT_EQ(outer.closedAt, innerSplash.closedAt + 500u);
}

}  // namespace
}  // namespace tamblo
