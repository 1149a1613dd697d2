#include "sysops/windows_processes.h"

#include "sim_fixture.h"

namespace tamblo {
namespace {

// The matching rules are contract cases; these are the text helpers.
TEST(ProcessMatching, TextHelpers) {
  EXPECT_EQ(FileNamePart("a\\b:c"), "c");
  EXPECT_EQ(FileNamePart("\x81\x5C"
                         "c"),
            "\x81\x5C"
            "c");  // 81 5C is one character
  EXPECT_EQ(AsciiUpper("ab\x81"
                       "a"),
            "AB\x81"
            "A");  // second bytes are upper-cased too
}

TEST(ProcessMatching, KillEveryMatchAndReportTheLast) {
  SimDesktop desk;
  desk.AddProcess("notepad.exe");
  desk.AddProcess("other.exe");
  desk.AddProcess("NOTEPAD.EXE");
  EXPECT_TRUE(KillProcessByName(desk, "notepad.exe"));
  ASSERT_EQ(desk.Processes().size(), 1u);
  EXPECT_EQ(desk.Processes()[0].exeFile, "other.exe");
  EXPECT_EQ(desk.OpenHandles(), 0u);

  // A process that cannot be terminated: the walk goes on; the result is the last attempt's.
  desk.AddProcess("x.exe");
  desk.AddProcess("x.exe", true, false);
  EXPECT_FALSE(KillProcessByName(desk, "x.exe"));
  EXPECT_EQ(desk.Processes().size(), 2u);
  desk.AddProcess("y.exe", false);  // cannot be opened
  desk.AddProcess("y.exe");
  EXPECT_TRUE(KillProcessByName(desk, "y.exe"));
  EXPECT_EQ(desk.OpenHandles(), 0u);
  EXPECT_FALSE(KillProcessByName(desk, "missing.exe"));

  desk.FailSnapshots(true);
  EXPECT_FALSE(ProcessExists(desk, "other.exe"));
  EXPECT_FALSE(KillProcessByName(desk, "other.exe"));
}

// The rest of the title condition's rules are contract cases.
TEST(WindowTitles, HiddenWindowsAndDoubleByteTitlesCount) {
  SimDesktop desk;
  desk.AddWindow("(未命名) - 记事本", {0, 0, 10, 10});
  WindowHandle hidden = desk.AddWindow("隐藏的窗口", {0, 0, 10, 10});
  desk.Window(hidden)->visible = false;
  const WindowHandle host = SimDesktop::kHostWindow;
  EXPECT_TRUE(WindowTitleExists(desk, host, "命名)"));
  EXPECT_TRUE(WindowTitleExists(desk, host, "隐藏"));
  EXPECT_FALSE(WindowTitleExists(desk, host, "写字板"));
}

class WindowStatementTest : public SimRunTest {};

TEST_F(WindowStatementTest, TitleWindowVerbs) {
  WindowHandle w = desk.AddWindow("记事本", {0, 0, 10, 10});
  WindowHandle empty = desk.AddWindow("", {0, 0, 10, 10});
  Run({"x", "标题窗口[记事本]隐藏", "结束"});
  EXPECT_FALSE(desk.Window(w)->visible);
  Run({"x", "标题窗口[记事本]显示^label■", "结束"});
  EXPECT_TRUE(desk.Window(w)->visible);
  Run({"x", "标题窗口[记事本]最大化", "结束"});
  EXPECT_EQ(desk.Window(w)->show, SimWindow::Show::Maximized);
  Run({"x", "标题窗口[记事本]最小化", "结束"});
  EXPECT_EQ(desk.Window(w)->show, SimWindow::Show::Minimized);
  Run({"x", "标题窗口[记事本]置顶", "结束"});
  EXPECT_TRUE(desk.Window(w)->topmost);
  Run({"x", "标题窗口[记事本]正常", "结束"});
  EXPECT_FALSE(desk.Window(w)->topmost);
  // The verb must end the statement's own text.
  Run({"x", "标题窗口[记事本]隐藏了", "标题窗口[记事本]关闭 ", "标题窗口[记事]隐藏", "结束"});
  EXPECT_TRUE(desk.Window(w)->visible);
  ASSERT_NE(desk.Window(w), nullptr);
  // An empty title acts on the window whose title is empty.
  Run({"x", "标题窗口[]隐藏", "结束"});
  EXPECT_FALSE(desk.Window(empty)->visible);
  Run({"x", "标题窗口[记事本]关闭", "结束"});
  EXPECT_EQ(desk.Window(w), nullptr);
  EXPECT_EQ(desk.CallsTo("SendMessageCallbackA").size(), 1u);
  EXPECT_TRUE(desk.CallsTo("SendMessageA").empty());
}

// A window whose program stopped responding: hiding, showing and pinning
// are asked for without waiting, and a close waits for the answer at most
// 5 s, less when the run is stopped meanwhile.
TEST_F(WindowStatementTest, HungWindowNeverHoldsTheRun) {
  const WindowHandle w = desk.AddWindow("挂起", {0, 0, 10, 10});
  desk.Window(w)->hung = true;
  struct Case {
    const char* verb;
    std::string call;  // the call that asks for it, and its arguments
    uint64_t waited;   // virtual ms before the next line ran
  } cases[] = {
      {"隐藏", "ShowWindowAsync(" + std::to_string(w) + ", 0)", 0},
      {"显示", "ShowWindowAsync(" + std::to_string(w) + ", 5)", 0},
      {"置顶", "SetWindowPos(" + std::to_string(w) + ", -1, 0, 0, 0, 0, 16387)", 0},
      {"正常", "SetWindowPos(" + std::to_string(w) + ", -2, 0, 0, 0, 0, 16387)", 0},
      {"关闭", "SendMessageCallbackA(" + std::to_string(w) + ", 16, 0, 0)", 5000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.verb);
    desk.ClearLog();
    const uint64_t start = desk.Now();
    Run({"x", std::string("标题窗口[挂起]") + c.verb, Mark(3), "结束"});
    EXPECT_EQ(RunMarks(), std::vector<int>({3}));
    EXPECT_EQ(desk.Now() - start, c.waited);
    bool asked = false;
    for (const SimCall& call : desk.Log()) asked = asked || call.Text() == c.call;
    EXPECT_TRUE(asked) << c.call;
    ASSERT_NE(desk.Window(w), nullptr);
    EXPECT_TRUE(desk.Window(w)->visible);
  }
  // A stop while the close waits ends the run at once.
  desk.ClearLog();
  const uint64_t start = desk.Now();
  desk.ScheduleAction(start + 1200, [this] { fields.Running = false; });
  Run({"x", "标题窗口[挂起]关闭", Mark(3), "结束"});
  EXPECT_TRUE(RunMarks().empty());
  EXPECT_LE(desk.Now() - start, 1250u);
  EXPECT_GE(desk.Now() - start, 1200u);
}

TEST_F(WindowStatementTest, KillProcessStatement) {
  desk.AddProcess("notepad.exe");
  desk.AddProcess("keep.exe");
  Run({"x", "结束进程[NOTEPAD.exe]", "结束进程[]", "结束"});
  ASSERT_EQ(desk.Processes().size(), 1u);
  EXPECT_EQ(desk.Processes()[0].exeFile, "keep.exe");
}

}  // namespace
}  // namespace tamblo
