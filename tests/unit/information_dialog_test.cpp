#include "ui/information_dialog.h"

#include <memory>

#include "host/host.h"
#include "host/sim_session.h"
#include "script/statement_forms.h"
#include "sim_fixture.h"

namespace tamblo {
namespace {

TEST(RateSafety, Lines) {
  struct Case {
    std::vector<std::string> lines;
    bool safe;
  } cases[] = {
      {{"[F5]<F6>", "n", "a", "结束", "sub", "x", "删除文件[C:\\a.txt]", "结束"}, false},
      {{"[F5]<F6>", "n", "a", "//说明：删除文件[ 在注释里也算", "结束"}, false},
      {{"[F5]<F6>", "n", "a", "关闭计算机", "结束"}, false},
      {{"[F5]<F6>", "n", "a", "重启计算机", "结束"}, false},
      {{"[F5]<F6>", "n", "a", "关闭计算机 ", "结束"}, false},
      {{"[F5]<F6>", "n", "a", "关闭计算机^x■", "结束"}, false},
      {{"[F5]<F6>", "n", "a", "删除文件C:\\a", "结束"}, false},
      {{"[F5]<F6>", "n", "a", "弹出信息[关闭计算机]", "结束"}, true},
      {{}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(JoinLines(c.lines));
    EXPECT_EQ(RateSafety(PackageOf(c.lines)), c.safe ? kSafeRow : kUnsafeRow);
  }
  EXPECT_EQ(kUnsafeRow.substr(0, 32), "安全状况：该Tamblo中含不安全语句");
}

// The rating against what the runner does with each line on the simulated
// desktop: every line that shuts down, restarts or deletes is unsafe. The
// inherited tests also rate a few lines that do nothing (a 删除文件[ in a
// comment or a message); those stay unsafe, as the dialog always said.
TEST(RateSafety, EveryLineTheRunnerRunsAsShutdownRestartOrDeletionIsUnsafe) {
  struct Case {
    const char* line;
    bool unsafe;
    bool runnerActs;  // ExitWindowsEx or SHFileOperationA was called
  } cases[] = {
      // The four lines of a package that the inherited rating called safe.
      {"关闭计算机 ", true, true},
      {"重启计算机^x■", true, true},
      {"删除文件 [C:\\a.txt]", true, true},
      {"删除文件：[C:\\w\\*]", true, true},
      // The lines the inherited tests already caught.
      {"关闭计算机", true, true},
      {"重启计算机", true, true},
      {"删除文件[C:\\a.txt]", true, true},
      {"重启计算机吗？", true, true},
      {"删除文件[?:\\a.txt]", true, true},
      {"//删除文件[C:\\a.txt]", true, false},
      {"弹出信息[删除文件[C:\\a.txt]]", true, false},
      // Lines that must stay safe: the dispatcher runs none of them as one of the three.
      {" 关闭计算机", false, false},
      {"//关闭计算机", false, false},
      {"弹出信息[关闭计算机]", false, false},
      {"：重启计算机", false, false},
      {"删除文本[C:\\a.txt]", false, false},
      {"打开文件[C:\\a.txt]", false, false},
      {"关闭窗口", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(LineIsUnsafe(c.line), c.unsafe);
    EXPECT_EQ(RateSafety(PackageOf({"[F5]<F6>", "n", "x", c.line, "结束"})), c.unsafe ? kUnsafeRow : kSafeRow);
    SimDesktop desk;
    desk.AddFile("C:\\a.txt");
    desk.AddFile("C:\\w\\b.txt");
    ScriptPackage pkg;
    HostFields fields;
    RunContext ctx(desk, pkg, fields);
    Interpreter interp(ctx);
    fields.Running = true;
    interp.ExecuteLines(ScriptSection({"x", c.line, "结束"}));
    const bool acted = !desk.CallsTo("ExitWindowsEx").empty() || !desk.CallsTo("SHFileOperationA").empty();
    EXPECT_EQ(acted, c.runnerActs);
    if (acted) {
      EXPECT_TRUE(LineIsUnsafe(c.line)) << "the runner shuts down, restarts or deletes";
    }
  }
}

// The rating as a rule, in the text primitives: what LineIsUnsafe's byte
// loop and first-byte gate must agree with on every line.
bool UnsafeByRule(Text line) {
  if (line == "关闭计算机" || line == "重启计算机" || PositionOf(line, "删除文件[") != 0) return true;
  for (const StatementForm& form : kStatementForms) {
    if (form.unsafe && PassesKeywordTest(form, line)) return true;
  }
  return false;
}

// Every cut of lines that put the search's first byte (0xC9, 删's first
// byte) where it misleads: as a trail byte, twice in a row, at the very end,
// a keyword one byte short; and a few lines of other bytes.
TEST(RateSafety, FastRatingAgreesWithTheRuleOnEveryCutOfOddLines) {
  const std::string lines[] = {
      "删除文件[C:\\a.txt]",
      "删删除文件[x]",
      "\xC9\xC9\xBE\xB3\xFD\xCE\xC4\xBC\xFE[",
      "弹出信息[abc删除文件[",
      "删除文件 删除文件[",
      "删除文",
      "关闭计算机",
      "重启计算机 ",
      "关闭计算机^x■",
      "关闭窗口删除文件",
      std::string("\0删除文件[", 10),
      "\xFF\xFE\x80[]",
      "",
  };
  int unsafe = 0;
  for (const std::string& line : lines) {
    for (size_t from = 0; from <= line.size(); ++from) {
      for (size_t n = 0; from + n <= line.size(); ++n) {
        const Text cut = Text(line).substr(from, n);
        SCOPED_TRACE(std::string(cut));
        EXPECT_EQ(LineIsUnsafe(cut), UnsafeByRule(cut));
        unsafe += UnsafeByRule(cut);
      }
    }
  }
  EXPECT_GT(unsafe, 0) << "the table must hold unsafe cuts too";
}

TEST(InformationDialog, RowsColoursAndTexts) {
  InformationDialogContents c =
      BuildInformationDialog(PackageOf({"[CTRL+F5]<CTRL+F6>", "演示", "30951486270938154260973186{第一}",
                                        "删除文件[C:\\x]", "结束", "30951486270938154260973187{用法一}",
                                        "30951486270938154260973186{第二}x", "30951486270938154260973187{用法二}"}));
  ASSERT_EQ(c.rows.size(), 7u);
  EXPECT_EQ(c.rows[0], "Tamblo名：演示");
  EXPECT_EQ(c.rows[1], "启动热键：CTRL+F5");
  EXPECT_EQ(c.rows[2], "停止热键：CTRL+F6");
  EXPECT_EQ(c.rows[3], "脚本行数：8");
  EXPECT_EQ(c.rows[4], kUnsafeRow);
  EXPECT_EQ(c.rows[6], std::string(20, ' ') + "2、紧急情况可用Alt+P停止Tamblo运行！");
  EXPECT_EQ(c.rowColours,
            std::vector<uint32_t>({0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0x0000FF, 0xFFFFFF, 0xFFFFFF}));
  EXPECT_EQ(c.authorText, "作者：第二");
  EXPECT_EQ(c.usageText, "使用说明：用法二");
  EXPECT_TRUE(c.showUsagePanel);
  EXPECT_EQ(c.outerHeight, 0);
  EXPECT_EQ(c.caption, "ZirbTamblo相关信息");
  EXPECT_EQ(c.listBackground, 0x535353u);
}

TEST(InformationDialog, EmptyPackageAndEmptyUsage) {
  InformationDialogContents c = BuildInformationDialog(PackageOf({}));
  EXPECT_EQ(c.rows[0], "Tamblo名：");
  EXPECT_EQ(c.rows[1], "启动热键：");
  EXPECT_EQ(c.rows[3], "脚本行数：0");
  EXPECT_EQ(c.rows[4], kSafeRow);
  EXPECT_EQ(c.authorText, "         ");
  EXPECT_FALSE(c.showUsagePanel);
  EXPECT_EQ(c.outerHeight, 168);
  // Empty braces still give "使用说明：", and the panel stays.
  c = BuildInformationDialog(PackageOf({"h", "n", "30951486270938154260973187{}"}));
  EXPECT_EQ(c.usageText, "使用说明：");
  EXPECT_TRUE(c.showUsagePanel);
}

TEST(InformationDialog, TrayClickOpensOneDialogAtATime) {
  SimDesktop desk;
  desk.SetInformationDialogOpenMs(3000);
  SimSession session(desk, PackagedRunner({"[CTRL+F5]<无>", "demo", "a", Mark(1), "结束"}));
  Host& host = session.GetHost();
  ASSERT_TRUE(session.Start());
  desk.ScheduleTrayClick(1000);
  desk.ScheduleTrayClick(2000);  // while open: nothing
  desk.ScheduleMenuItem(2500, kMenuItemInfo);
  desk.ScheduleKeys(2600, win::kModControl, 116);  // hotkeys still work inside the dialog
  desk.ScheduleTrayClick(5000);                    // closed by then: a fresh dialog
  const int trimsBefore = desk.TrimCount();
  desk.RunMessageLoop(10000);
  ASSERT_EQ(desk.InformationDialogs().size(), 2u);
  EXPECT_EQ(desk.InformationDialogs()[0].rows[0], "Tamblo名：demo");
  EXPECT_EQ(desk.CallsTo("SetCursorPos").size(), 1u);
  EXPECT_FALSE(host.InformationDialogOpen());
  EXPECT_GE(desk.TrimCount() - trimsBefore, 3);  // each close trims, and so does the run's end
}

}  // namespace
}  // namespace tamblo
