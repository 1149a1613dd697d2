#include "interp/execute.h"

#include "sim_fixture.h"

namespace tamblo {
namespace {

using Marks = std::vector<int>;

class ExecuteTest : public SimRunTest {};

TEST_F(ExecuteTest, FirstLineIsSkippedAndEndLineEndsTheRun) {
  EXPECT_TRUE(Run({Mark(1), Mark(2), "结束"}));
  EXPECT_EQ(RunMarks(), Marks({2}));
  desk.ClearLog();
  EXPECT_TRUE(Run({Mark(1), "结束"}));
  EXPECT_TRUE(RunMarks().empty());
  // The run switches the animation on with its interval.
  EXPECT_TRUE(desk.TrayState().animate);
  EXPECT_EQ(desk.TrayState().interval, 450u);
}

TEST_F(ExecuteTest, EveryPassProcessesMessagesAndChecksRunning) {
  Run({"x", "a", "b", "c", "结束"});
  EXPECT_EQ(Count("ProcessMessages"), 3);
  // A stop that arrives in the first pass's message processing ends the run.
  desk.ScheduleAction(0, [this] { fields.Running = false; });
  desk.ClearLog();
  EXPECT_TRUE(Run({"x", Mark(2), Mark(3), "结束"}));
  EXPECT_TRUE(RunMarks().empty());
}

// With pumps left out of the log, the simulated desktop lets the pumps
// between its events cost a count; they still count, meet the budget and
// see an event scheduled meanwhile.
TEST_F(ExecuteTest, UnloggedPumpsCountMeetTheBudgetAndSeeNewEvents) {
  desk.SetLogClockAndPump(false);
  int budgetCalls = 0;
  desk.SetPumpBudget(100, [&] { ++budgetCalls; });
  std::vector<std::string> lines(1001, "a");
  lines.push_back("结束");
  EXPECT_TRUE(Run(lines));
  EXPECT_EQ(desk.PumpCount(), 1000u);
  EXPECT_EQ(budgetCalls, 10);
  // The 50th pump of the next run schedules a stop for now: that pump delivers it.
  desk.SetPumpBudget(50, [this] { desk.ScheduleAction(desk.Now(), [this] { fields.Running = false; }); });
  EXPECT_TRUE(Run(lines));
  EXPECT_EQ(desk.PumpCount(), 1050u);
  // A stop scheduled for later, between runs, arrives at its time.
  desk.SetPumpBudget(UINT64_MAX, nullptr);
  desk.ScheduleAction(desk.Now() + 5, [this] { fields.Running = false; });
  EXPECT_TRUE(Run({"x", "a", "延时[1]秒", Mark(3), "结束"}));
  EXPECT_TRUE(RunMarks().empty());
}

TEST_F(ExecuteTest, Repetition) {
  struct Case {
    const char* count;
    Marks expected;
  } cases[] = {
      {"3", {2, 3, 4, 2, 3, 4, 2, 3, 4, 2, 3, 4, 6}},
      {"0", {2, 3, 4, 6}},
      {"1", {2, 3, 4, 2, 3, 4, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    desk.ClearLog();
    EXPECT_TRUE(
        Run({Mark(1), Mark(2), Mark(3), Mark(4), std::string("返回脚本第(2)[") + c.count + "]", Mark(6), "结束"}));
    EXPECT_EQ(RunMarks(), c.expected);
  }
}

TEST_F(ExecuteTest, NestedRepetitionsShareOneCounterAndNeverEnd) {
  desk.SetPumpBudget(2000, [this] { fields.Running = false; });
  EXPECT_TRUE(Run({Mark(1), Mark(2), Mark(3), "返回脚本第(3)[2]", "返回脚本第(2)[1]", Mark(6), "结束"}));
  Marks marks = RunMarks();
  EXPECT_GT(marks.size(), 500u);
  EXPECT_EQ(std::count(marks.begin(), marks.end(), 6), 0);
  // The inner loop ran its own count only once: 2,3,3,3 then 2,3 forever.
  ASSERT_GE(marks.size(), 8u);
  EXPECT_EQ(Marks(marks.begin(), marks.begin() + 8), Marks({2, 3, 3, 3, 2, 3, 2, 3}));
}

TEST_F(ExecuteTest, NegativeCountWrapsAndRepeatsUntilStopped) {
  desk.SetPumpBudget(500, [this] { fields.Running = false; });
  EXPECT_TRUE(Run({Mark(1), Mark(2), "返回脚本第(2)[-1]", Mark(4), "结束"}));
  Marks marks = RunMarks();
  EXPECT_GT(marks.size(), 200u);
  EXPECT_EQ(std::count(marks.begin(), marks.end(), 4), 0);
}

TEST_F(ExecuteTest, RestartGoesToLineOneAndKeepsTheCounter) {
  // If the restart reset the counter, line 2 would load it again and loop forever.
  desk.SetPumpBudget(1000, [this] { fields.Running = false; });
  EXPECT_TRUE(Run({Mark(1), "返回脚本第(4)[2]", "停止运行脚本", "运行脚本[]", "结束"}));
  EXPECT_EQ(RunMarks(), Marks({1, 1}));
  EXPECT_LT(desk.PumpCount(), 1000u);
}

TEST_F(ExecuteTest, DelaysInVirtualTime) {
  struct Case {
    const char* line;
    uint64_t waited;  // virtual ms
  } cases[] = {
      {"延时[2]秒", 2000}, {"延时[500]毫秒", 500}, {"延时[1]分", 60000},   {"延时[2]秒^标签■", 2000},
      {"延时[0]毫秒", 1},  {"延时[-5]秒", 1},      {"延时[3000000]秒", 1}, {"延时[4294967296]毫秒", 1},
      {"延时[2] 秒", 0},   {"延时[2]秒 ", 0},      {"延时[$10]毫秒", 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const uint64_t before = desk.Now();
    EXPECT_TRUE(Run({"x", c.line, "结束"}));
    EXPECT_EQ(desk.Now() - before, c.waited);
  }
}

TEST_F(ExecuteTest, ZeroDelayStillPumpsAndWaitsOnce) {
  Run({"x", "延时[0]毫秒", "结束"});
  EXPECT_EQ(desk.CallsTo("MsgWaitForMultipleObjects"), std::vector<std::string>({"MsgWaitForMultipleObjects(1)"}));
  EXPECT_TRUE(desk.CallsTo("Sleep").empty());
  EXPECT_EQ(Count("ProcessMessages"), 2);  // the pass and the delay's one step
}

// A waiting run sleeps until something arrives: one wait for the whole
// delay when nothing comes, and a message (here a timer, then an event)
// wakes it, is processed, and the wait goes on for what is left.
TEST_F(ExecuteTest, DelayWaitsForMessagesInsteadOfStepping) {
  Run({"x", "延时[30]秒", "结束"});
  EXPECT_EQ(desk.CallsTo("MsgWaitForMultipleObjects"), std::vector<std::string>({"MsgWaitForMultipleObjects(30000)"}));
  EXPECT_EQ(Count("ProcessMessages"), 2);

  desk.ClearLog();
  const uint64_t start = desk.Now();
  int delivered = 0;
  desk.ScheduleAction(start + 1000, [&] { ++delivered; });
  desk.ScheduleAction(start + 1000, [&] { ++delivered; });
  desk.ScheduleAction(start + 2500, [&] { ++delivered; });
  EXPECT_TRUE(Run({"x", "延时[3]秒", Mark(3), "结束"}));
  EXPECT_EQ(delivered, 3);
  EXPECT_EQ(desk.Now() - start, 3000u);
  EXPECT_EQ(desk.CallsTo("MsgWaitForMultipleObjects"),
            std::vector<std::string>({"MsgWaitForMultipleObjects(3000)", "MsgWaitForMultipleObjects(2000)",
                                      "MsgWaitForMultipleObjects(500)"}));
  EXPECT_EQ(RunMarks(), Marks({3}));
}

TEST_F(ExecuteTest, DelayAcrossTheTickWraps) {
  // Crossing 2^32 keeps waiting: the difference wraps.
  desk.SetTickBase(0xFFFFFF00u);
  Run({"x", "延时[2]秒", "结束"});
  EXPECT_EQ(desk.Now(), 2000u);
  // Crossing 2^31 ends the wait early: start <= now fails as signed values.
  SimDesktop other;
  other.SetTickBase(0x7FFFFF00u);
  ScriptPackage p;
  HostFields f;
  RunContext c{other, p, f};
  Interpreter i(c);
  f.Running = true;
  i.ExecuteLines(ScriptSection({"x", "延时[2]秒", "结束"}));
  EXPECT_EQ(other.Now(), 256u);
}

TEST_F(ExecuteTest, StopDuringALongDelayEndsWithinAMillisecond) {
  desk.ScheduleAction(2500, [this] { fields.Running = false; });
  EXPECT_TRUE(Run({"x", "延时[10]分", Mark(3), "结束"}));
  EXPECT_LE(desk.Now(), 2501u);
  EXPECT_GE(desk.Now(), 2500u);
  EXPECT_TRUE(RunMarks().empty());  // the next pass sees the flag first
}

TEST_F(ExecuteTest, ConversionErrorsTakeTheErrorPath) {
  const char* lines[] = {"延时[1.5]秒", "跳到语句[x]", "返回脚本第(2)[a]", "返回脚本第(b)[2]", "鼠标移至[X1y2]"};
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    SimDesktop fresh;
    ScriptPackage p;
    HostFields f;
    RunContext c{fresh, p, f};
    Interpreter i(c);
    f.Running = true;
    EXPECT_THROW(i.ExecuteLines(ScriptSection({"x", line, Mark(3), "结束"})), SilentAbort);
    EXPECT_EQ(fresh.TrayState().hint, "欢迎使用Zirb按键");
    EXPECT_FALSE(fresh.TrayState().animate);
    EXPECT_TRUE(fresh.TrayState().applicationIcon);
    EXPECT_EQ(fresh.TrimCount(), 1);
    EXPECT_TRUE(fresh.MessageBoxes().empty());
    EXPECT_EQ(fresh.Cursor().x, 0);
  }
}

TEST_F(ExecuteTest, JumpsOutsideTheListOrOntoItsEndTakeTheErrorPath) {
  struct Case {
    std::vector<std::string> lines;
    bool ok;
    Marks marks;
  } cases[] = {
      {{Mark(1), "跳到语句[0]", "结束"}, false, {}},
      {{Mark(1), "跳到语句[-3]", "结束"}, false, {}},
      {{Mark(1), "跳到语句[9]", "结束"}, false, {}},
      {{Mark(1), Mark(2), "跳到语句[4]", "结束"}, false, {2}},  // onto the end line
      {{Mark(1), "跳到语句[3]", Mark(3), "结束"}, true, {3}},
      {{Mark(1), Mark(2), " 结束", "结束"}, true, {2}},
      {{Mark(1), Mark(2), " 结束"}, false, {2}},  // not exactly the end line: reads past the list
      {{"结束"}, false, {}},
  };
  desk.SetPumpBudget(10000, [this] { fields.Running = false; });
  for (const Case& c : cases) {
    SCOPED_TRACE(JoinLines(c.lines));
    desk.ClearLog();
    EXPECT_EQ(Run(c.lines), c.ok);
    if (c.ok) continue;
    EXPECT_EQ(RunMarks(), c.marks);
    ExpectErrorCleanUp();
  }
}

TEST_F(ExecuteTest, JumpToLineOneRunsItThenContinues) {
  desk.SetPumpBudget(100, [this] { fields.Running = false; });
  Run({Mark(1), "跳到语句[1]", "结束"});
  Marks marks = RunMarks();
  ASSERT_GE(marks.size(), 3u);
  EXPECT_EQ(marks[0], 1);
  EXPECT_EQ(marks[1], 1);
}

TEST_F(ExecuteTest, LabelLookup) {
  // The last line carrying the label wins, label lines and suffixes alike.
  EXPECT_TRUE(Run({"x", "跳到标签[a]", "：a", Mark(4), "停止运行脚本", Mark(6) + "^a■", "停止运行脚本", "结束"}));
  EXPECT_EQ(RunMarks(), Marks({6}));
  desk.ClearLog();
  // An empty label finds the line that is "：" alone; an empty suffix never matches.
  EXPECT_TRUE(Run({"x", "跳到标签[]", Mark(3) + "^■", "停止运行脚本", "：", Mark(6), "结束"}));
  EXPECT_EQ(RunMarks(), Marks({6}));
  // Position 0 and the end line are searched too.
  EXPECT_EQ(Interpreter::FindLabelLine(ScriptSection({"：q", "a", "结束^q■"}), "q"), 3);
  EXPECT_EQ(Interpreter::FindLabelLine(ScriptSection({"：q", "a", "结束"}), "q"), 1);
  EXPECT_EQ(Interpreter::FindLabelLine(ScriptSection({"： q", "a", "结束"}), "q"), 0);
  EXPECT_EQ(Interpreter::FindLabelLine(ScriptSection({"//x^q■", "a", "结束"}), "q"), 1);
}

TEST_F(ExecuteTest, LabelIndexKeepsTheLinearRule) {
  // The index answers as the scan of every line would: last line wins
  // across both kinds, names are whole and untrimmed, a label line's name is
  // everything after "：" (suffix marks included).
  const ScriptSection list({"：a^b■", "x^ab■", "：ab", "y^a■", "：a", "z^ a■", "：", "结束^ab■"});
  const struct {
    const char* name;
    int line;
  } cases[] = {
      {"a", 5}, {"ab", 8}, {"b", 1}, {"a^b■", 1}, {" a", 6}, {"", 7}, {"a ", 0}, {"abc", 0}, {"^", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Interpreter::FindLabelLine(list, c.name), c.line);
  }
  // A copy made after the index was built answers from its own lines.
  const ScriptSection copy = list;
  EXPECT_EQ(Interpreter::FindLabelLine(copy, "ab"), 8);
}

TEST_F(ExecuteTest, MissingLabelRepeatsTheLineUntilStopped) {
  desk.SetPumpBudget(300, [this] { fields.Running = false; });
  EXPECT_TRUE(Run({"x", "跳到标签[nowhere]", Mark(3), "结束"}));
  EXPECT_TRUE(RunMarks().empty());
  EXPECT_GE(desk.PumpCount(), 300u);
}

TEST_F(ExecuteTest, SubScripts) {
  SetPackage({"[F5]<无>", "main", "skip", "运行脚本[sub]", Mark(9), "结束", "sub", Mark(4), Mark(5), "停止运行脚本",
              Mark(6), "结束"});
  EXPECT_TRUE(RunList(*pkg.ExtractSection("main")));
  // The sub-script skips its first line, stops, and the caller goes on.
  EXPECT_EQ(RunMarks(), Marks({5, 9}));
  EXPECT_TRUE(fields.SubScriptName.empty());
}

TEST_F(ExecuteTest, SubScriptNamesThatRunNothing) {
  SetPackage({"h", "main", "skip", "运行脚本[ ]", "运行脚本[missing]", "运行脚本[sub]", Mark(9), "结束", "sub", "s",
              "运行脚本[]", Mark(5), "结束"});
  EXPECT_TRUE(RunList(*pkg.ExtractSection("main")));
  // Blank and unknown names run nothing; 运行脚本[] inside a sub-script does nothing.
  EXPECT_EQ(RunMarks(), Marks({5, 9}));
}

TEST_F(ExecuteTest, SubScriptErrorEndsEveryLevel) {
  SetPackage({"h", "main", "skip", "运行脚本[sub]", Mark(9), "结束", "sub", "s", "延时[x]秒", "结束"});
  EXPECT_FALSE(RunList(*pkg.ExtractSection("main")));
  EXPECT_TRUE(RunMarks().empty());
  EXPECT_TRUE(fields.SubScriptName.empty());
  EXPECT_EQ(Count("TraySetHint"), 2);  // the clean-up once per level
  ExpectErrorCleanUp();
}

TEST_F(ExecuteTest, SelfCallingSubScriptIsBounded) {
  SetPackage({"h", "main", "skip", "运行脚本[loop]", Mark(9), "结束", "loop", "s", Mark(1), "运行脚本[loop]", "结束"});
  EXPECT_FALSE(RunList(*pkg.ExtractSection("main")));
  EXPECT_EQ(static_cast<int>(RunMarks().size()), kMaxRunDepth - 1);
  EXPECT_EQ(Count("TraySetHint"), kMaxRunDepth + 1);
  EXPECT_TRUE(fields.SubScriptName.empty());
  ExpectErrorCleanUp();
}

TEST_F(ExecuteTest, NonKeywordLinesAndComments) {
  EXPECT_TRUE(Run({"x", "延迟[5]秒", "//鼠标移至[X5Y0]", "：label", "测试语句", "a", "", Mark(8), "结束"}));
  EXPECT_EQ(RunMarks(), Marks({8}));
  EXPECT_EQ(desk.Now(), 0u);
}

TEST_F(ExecuteTest, ReleaseMemoryByWholeLineOnly) {
  Run({"x", "释放内存", "释放内存 ", "释放内存x", "结束"});
  EXPECT_EQ(desk.TrimCount(), 1);
  desk.SetNtFamily(false);
  Run({"x", "释放内存", "结束"});
  EXPECT_EQ(desk.TrimCount(), 1);
}

}  // namespace
}  // namespace tamblo
