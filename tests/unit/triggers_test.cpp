#include "interp/triggers.h"

#include "sim_fixture.h"

namespace tamblo {
namespace {

using Marks = std::vector<int>;

class TriggerTest : public SimRunTest {
 protected:
  // Takes the times from the call log, in call order, so entry 0 belongs to the first mark that
  // ran. Any other cursor move in the log would be counted too.
  std::vector<uint64_t> MarkTimes() const {
    std::vector<uint64_t> out;
    for (const SimCall& call : desk.Log()) {
      if (call.name == "SetCursorPos") out.push_back(call.time);
    }
    return out;
  }
  // Stops the run at `at` virtual ms, as a stop hotkey would.
  void StopAt(uint64_t at) {
    // The action changes the same Running field that the interpreter polls, so the run ends at its
    // next look at the field and not exactly at `at`.
    desk.ScheduleAction(at, [this] { fields.Running = false; });
  }
};

// ---- key trigger ----

TEST_F(TriggerTest, AnyKeyEndsTheWaitAtTheEndOfItsStepAndJumps) {
  desk.ScheduleKeyEvent(1200, 0x41, false);  // a key release counts
  // A backstop far behind the expected end: if the trigger never matched, the run would still
  // finish and the marks would show the failure.
  StopAt(60000);
  EXPECT_TRUE(Run({"x", "当单击(anykey)跳到语句[4]", Mark(3), Mark(4), "结束"}));
  EXPECT_EQ(RunMarks(), Marks({4}));
  ASSERT_EQ(MarkTimes().size(), 1u);
  // The key comes at 1200 and the mark may come up to 1502, which leaves room for a wait step that
  // ends at 1500.
  EXPECT_GE(MarkTimes()[0], 1200u);
  EXPECT_LE(MarkTimes()[0], 1502u);
  // One hook was installed for the wait and none is left: leaving the line by a jump must remove
  // it as well.
  EXPECT_EQ(desk.InstalledHooks(), 0u);
  EXPECT_EQ(desk.CallsTo("SetWindowsHookExA").size(), 1u);
}

TEST_F(TriggerTest, NamedKeyIgnoresOtherKeys) {
  // A at 300 must not end the wait. If it did, the mark would come long before the lower bound of
  // 2100.
  desk.ScheduleKeyEvent(300, 0x41, true);   // A
  desk.ScheduleKeyEvent(2100, 0x1B, true);  // Esc
  StopAt(60000);
  EXPECT_TRUE(Run({"x", "当单击(ESCAPE)", Mark(3), "结束"}));
  // No action word: the run goes on with the next line after the key.
  EXPECT_EQ(RunMarks(), Marks({3}));
  EXPECT_GE(MarkTimes()[0], 2100u);
  EXPECT_LE(MarkTimes()[0], 2502u);
  EXPECT_TRUE(KeyWatch().KeyWatchWaiting);  // set again after the actions
}

TEST_F(TriggerTest, StopDuringTheWaitRemovesTheHook) {
  desk.ScheduleKeyEvent(300, 0x41, true);
  StopAt(3000);
  // ESC is no key name: nothing ever matches it.
  EXPECT_TRUE(Run({"x", "当单击(ESC)跳到语句[3]", Mark(3), "结束"}));
  EXPECT_TRUE(RunMarks().empty());
  // The stop at 3000 is noticed at the end of a wait step, so the clock may run on to about 3500.
  EXPECT_LE(desk.Now(), 3502u);
  EXPECT_EQ(desk.InstalledHooks(), 0u);
}

TEST_F(TriggerTest, RefusedHookWaitsUntilStopped) {
  desk.RefuseHooks(true);
  desk.ScheduleKeyEvent(300, 0x41, true);
  StopAt(5000);
  EXPECT_TRUE(Run({"x", "当单击(anykey)跳到语句[3]", Mark(3), "结束"}));
  EXPECT_TRUE(RunMarks().empty());
  EXPECT_GE(desk.Now(), 5000u);
  // No hook was given out, so there is no handle to remove. The key at 300 goes unseen and the
  // line waits for the stop at 5000.
  EXPECT_TRUE(desk.CallsTo("UnhookWindowsHookEx").empty());
}

TEST_F(TriggerTest, KeyTriggerActions) {
  SetPackage({"h", "main", "s", "结束", "sub", "s", Mark(7), "结束"});
  // The three presses are 600 ms apart, so that each falls into the wait of a different trigger
  // line: 100 for the sub-script, 700 for the label, 1300 for the stop.
  desk.ScheduleKeyEvent(100, 0x41, true);
  desk.ScheduleKeyEvent(700, 0x41, true);
  desk.ScheduleKeyEvent(1300, 0x41, true);
  StopAt(60000);
  EXPECT_TRUE(Run({"x", "当单击(A)运行脚本[sub]", "当单击(A)跳到标签[L]", Mark(4), "：L", "当单击(A)停止脚本运行",
                   Mark(7 + 1), "结束"}));
  // The sub-script runs, a label jump skips line 4, the stop word ends the run.
  EXPECT_EQ(RunMarks(), Marks({7}));
  EXPECT_EQ(desk.InstalledHooks(), 0u);
}

// ---- time trigger ----

TEST_F(TriggerTest, TimeFormsWithoutWaitingFireOnlyAtTheirSecond) {
  struct Case {
    const char* line;
    int y, mo, d, h, mi, s;  // local time when the line is reached
    bool fires;
  } cases[] = {
      {"当时间(08:30:00)每天跳到语句[4]", 2026, 12, 20, 8, 29, 59, false},
      {"当时间(08:30:00)每天跳到语句[4]", 2026, 12, 20, 8, 30, 0, true},
      {"当时间(08:30:00)每天跳到语句[4]", 2026, 12, 20, 8, 30, 1, false},
      {"当时间星期7(23:00:00)跳到语句[4]", 2026, 12, 20, 23, 0, 0, true},   // a Sunday
      {"当时间星期7(23:00:00)跳到语句[4]", 2026, 12, 21, 23, 0, 0, false},  // Monday
      {"当时间星期1(23:00:00)跳到语句[4]", 2026, 12, 21, 23, 0, 0, true},
      {"当时间星期日(23:00:00)跳到语句[4]", 2026, 12, 20, 23, 0, 0, false},
      {"当时间(2030-01-01 00:00:00)跳到语句[4]", 2030, 1, 1, 0, 0, 0, true},
      {"当时间(2030-01-01 00:00:00)跳到语句[4]", 2029, 12, 31, 23, 59, 59, false},
      {"当时间(8:30:00)每天跳到语句[4]", 2026, 12, 20, 8, 30, 0, false},
      {"当时间(2030-1-01 00:00:00)跳到语句[4]", 2030, 1, 1, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // A desktop of its own for each case: the clock starts at 0 again and the log holds this
    // case's moves alone.
    SimDesktop fresh;
    fresh.SetLocalStart(c.y, c.mo, c.d, c.h, c.mi, c.s);
    ScriptPackage p;
    HostFields f;
    RunContext rc(fresh, p, f);
    Interpreter i(rc);
    // Set by hand because this case calls the interpreter directly, without the fixture's Run.
    f.Running = true;
    i.ExecuteLines(ScriptSection({"x", c.line, Mark(3), Mark(4), "结束"}));
    std::vector<std::string> moves = fresh.CallsTo("SetCursorPos");
    EXPECT_EQ(moves.size(), c.fires ? 1u : 2u);
    EXPECT_EQ(fresh.Now(), 0u);  // tested once, no wait
  }
}

TEST_F(TriggerTest, WaitingTimeTriggerHoldsTheLineUntilItsSecond) {
  desk.SetLocalStart(2026, 12, 20, 8, 29, 57);
  StopAt(600000);
  EXPECT_TRUE(Run({"x", "当时间(08:30:00)每天等待条件跳到语句[4]", Mark(3), Mark(4), "结束"}));
  EXPECT_EQ(RunMarks(), Marks({4}));
  ASSERT_EQ(MarkTimes().size(), 1u);
  // The start is 08:29:57, so the wanted second lasts from 3000 up to, but not including, 4000
  // virtual ms.
  EXPECT_GE(MarkTimes()[0], 3000u);
  EXPECT_LT(MarkTimes()[0], 4000u);
}

TEST_F(TriggerTest, WaitingTimeTriggerThatNeverLeavesItsLineWaitsUntilStopped) {
  // Reached after its second; written without the leading zero; fired but
  // with no action word to leave the line.
  for (const char* line : {"当时间(08:30:00)每天等待条件跳到语句[4]", "当时间(8:30:02)每天等待条件跳到语句[4]",
                           "当时间(08:30:02)每天等待条件"}) {
    SCOPED_TRACE(line);
    SimDesktop fresh;
    // At 08:30:01 the first line's second is already over, while 08:30:02 lasts from 1000 to 2000
    // ms, well before the stop at 5000.
    fresh.SetLocalStart(2026, 12, 20, 8, 30, 1);
    ScriptPackage p;
    HostFields f;
    RunContext rc(fresh, p, f);
    Interpreter i(rc);
    fresh.ScheduleAction(5000, [&f] { f.Running = false; });
    f.Running = true;
    i.ExecuteLines(ScriptSection({"x", line, Mark(3), Mark(4), "结束"}));
    EXPECT_TRUE(fresh.CallsTo("SetCursorPos").empty());
    EXPECT_GE(fresh.Now(), 5000u);
  }
}

TEST_F(TriggerTest, WaitingTimeTriggerGoesOnAfterASubScriptOrAMissingLabel) {
  SetPackage({"h", "main", "s", "结束", "早", "s", Mark(9), "结束"});
  desk.SetLocalStart(2026, 12, 20, 8, 29, 59);
  StopAt(600000);
  EXPECT_TRUE(Run({"x", "当时间(08:30:00)每天运行脚本[早]等待条件", Mark(3), "当时间(08:30:01)每天等待条件跳到标签[无]",
                   Mark(5), "结束"}));
  // The first trigger fires 1 s after the start, runs mark 9 and goes on to 3. The second fires a
  // second later, finds no label and goes on to 5.
  EXPECT_EQ(RunMarks(), Marks({9, 3, 5}));
}

TEST_F(TriggerTest, TimeSeparatorOfTheUserSettings) {
  desk.SetLocalStart(2026, 12, 20, 8, 30, 0);
  desk.SetTimeSeparator(".");
  EXPECT_TRUE(Run({"x", "当时间(08.30.00)每天跳到语句[4]", Mark(3), Mark(4), "结束"}));
  EXPECT_EQ(RunMarks(), Marks({4}));
}

TEST(LocalTimeFormat, FormatsAndWeekday) {
  // The third field is the weekday and the fourth the day of the month: 1 January 2030 is a
  // Tuesday, 2. Sunday is stored as 0 and comes out as 7.
  LocalTime t{2030, 1, 2, 1, 7, 5, 9, 0};
  EXPECT_EQ(FormatLocalTime(t, ":", false), "07:05:09");
  EXPECT_EQ(FormatLocalTime(t, ":", true), "2030-01-01 07:05:09");
  EXPECT_EQ(IsoWeekday(t), 2);
  t.wDayOfWeek = 0;
  EXPECT_EQ(IsoWeekday(t), 7);
}

// ---- conditions ----

TEST_F(TriggerTest, ConditionKindsInBothSenses) {
  desk.AddWindow("(未命名) - 记事本", {0, 0, 10, 10});
  desk.AddProcess("notepad.exe");
  desk.AddFile("C:\\a.txt");
  // Attribute 0x10 makes this a directory, which the file condition must not accept.
  desk.AddFile("C:\\dir", 0x10);
  desk.PaintPixel(100, 200, 0x0000FF);
  // The pixel at x = 50 is found with a right bound of 200 but not with one of 50: the right edge
  // of a range is exclusive.
  desk.PaintPixel(50, 60, 0xFF0000);
  struct Case {
    const char* condition;  // between 当<sense> and 跳到语句[4]
    bool holds;
  } cases[] = {
      {"存在窗口标题(记事本)", true},       {"存在窗口标题(写字板)", false},
      {"存在进程(NOTEPAD.EXE)", true},      {"存在进程(notepad)", false},
      {"存在文件(C:\\a.txt)", true},        {"存在文件(C:\\dir)", false},
      {"存在文件(C:\\b.txt)", false},       {"存在文件()", false},
      {"点坐标(X100Y200){0000FF}", true},   {"点坐标(X100Y200){0000ff}", false},
      {"点坐标(X-1Y0){FFFFFFFF}", true},    {"范围(H0I0J200K300){FF0000}", true},
      {"范围(H0I0J50K300){FF0000}", false},
  };
  for (const Case& c : cases) {
    for (const char* sense : {"符合条件", "不符合", ""}) {
      // Just the exact positive word asks for a true condition. Both the negative word and an
      // empty sense ask for a false one.
      const bool positive = std::string(sense) == "符合条件";
      const std::string line = std::string("当<") + sense + ">" + c.condition + "跳到语句[4]";
      SCOPED_TRACE(line);
      desk.ClearLog();
      Run({"x", line, Mark(3), Mark(4), "结束"});
      // The jump is taken when the condition's truth equals the sense. A missing file with the
      // negative sense jumps and leaves one mark; with the positive sense it leaves two.
      EXPECT_EQ(RunMarks().size(), c.holds == positive ? 1u : 2u);
    }
  }
  EXPECT_EQ(desk.OpenDCs(), 0u);
  EXPECT_EQ(desk.OpenHandles(), 0u);
}

TEST_F(TriggerTest, PointUnderTheCursorAndMoveToTheFoundColour) {
  desk.FillScreen({300, 300, 310, 310}, 0xFFFFFF);
  desk.SetCursorPos(305, 305);
  desk.ClearLog();
  EXPECT_TRUE(Run({"x", "当<符合条件>点坐标( 当前坐标 ){FFFFFF}停止脚本运行", Mark(3), "结束"}));
  EXPECT_TRUE(RunMarks().empty());
  desk.ClearLog();
  // Two pixels of one colour tell the search order: (40, 90) wins over (41, 10), so columns are
  // searched from left to right, each from top to bottom.
  desk.PaintPixel(40, 90, 0x00FF00);
  desk.PaintPixel(41, 10, 0x00FF00);
  Run({"x", "当<符合条件>范围(H0I0J100K100){00FF00}移至颜色出现的点", "结束"});
  EXPECT_EQ(desk.Cursor().x, 40);
  EXPECT_EQ(desk.Cursor().y, 90);
  EXPECT_EQ(fields.ColourSearchRight, 100);
  // With the other sense the move word does nothing.
  desk.SetCursorPos(1, 1);
  // The colour is absent, so the condition is met in this sense, but there is no found point to
  // move to.
  Run({"x", "当<>范围(H0I0J100K100){123456}移至颜色出现的点", "结束"});
  EXPECT_EQ(desk.Cursor().x, 1);
}

TEST_F(TriggerTest, NumbersAreConvertedBeforeAnyPixelIsRead) {
  for (const char* line : {"当<符合条件>点坐标(X1y2){000000}跳到语句[3]", "当<符合条件>范围(H0I0J5){000000}跳到语句[3]",
                           "当<符合条件>存在文件(C:\\a)跳到语句[x]"}) {
    SCOPED_TRACE(line);
    desk.ClearLog();
    desk.AddFile("C:\\a");
    // A lower-case y, a range without K and a jump target that is no number each make the run
    // fail, before a screen device context is taken.
    EXPECT_FALSE(Run({"x", line, Mark(3), "结束"}));
    EXPECT_TRUE(desk.CallsTo("GetDC").empty());
  }
}

TEST_F(TriggerTest, LinesThatMatchNoConditionKind) {
  desk.AddFile("C:\\a.txt");
  Run({"x", "当存在文件(C:\\a.txt)跳到语句[4]", "当<符合条件>存在文件 (C:\\a.txt)跳到语句[4]", Mark(4), "结束"});
  EXPECT_EQ(RunMarks(), Marks({4}));
}

TEST_F(TriggerTest, ActionWordsAreFoundAnywhereOnTheLine) {
  SetPackage({"h", "main", "s", "结束", "sub", "s", Mark(9), "结束"});
  // The window's title is itself the jump word, so the second line finds its action inside the
  // condition's brackets and its target in [5].
  desk.AddWindow("跳到语句", {0, 0, 1, 1});
  desk.AddFile("C:\\a.txt");
  // "停止运行脚本" holds "运行脚本": it runs the sub-script and does not stop.
  Run({"x", "当<符合条件>存在文件(C:\\a.txt)停止运行脚本[sub]", "当<符合条件>存在窗口标题(跳到语句)[5]", Mark(4),
       Mark(5), "结束"});
  EXPECT_EQ(RunMarks(), Marks({9, 5}));
}

}  // namespace
}  // namespace tamblo
