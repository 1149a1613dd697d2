// `tamblo sim` in the author's terms: every call under the script line that
// made it, the line log, and where a run stood when time or a limit ended it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "tool_fixture.h"
#include "tools/os/tool_error.h"

namespace tamblo {
namespace {

using Result = ToolResult;

class SimLinesTest : public ToolDirTest {
 protected:
  // Script texts are written as UTF-8, as an author saves them.
  void Write(const std::string& name, const char8_t* utf8) { ToolDirTest::Write(name, U8(utf8)); }
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool IsCallLine(const std::string& line) { return line.size() > 14 && line.compare(10, 4, " s  ") == 0; }

// A main section that calls a sub-script: line 4 moves, line 5 runs the
// sub-script, whose line 10 moves again; the run's calls are grouped under
// those lines with their depth, and the start-up under the program.
constexpr char8_t kNested[] =
    u8"[自启动]<CTRL+F6>\n主\n第一行\n鼠标移至[X10Y20]\n运行脚本[子]\n鼠标移至[X30Y40]\n结束\n子\n第一行\n"
    u8"鼠标移至[X50Y60]\n结束\n";

TEST_F(SimLinesTest, TextGroupsEveryCallUnderItsLine) {
  Write("n.txt", kNested);
  const Result r = Tool("sim n.txt --time 2");
  ASSERT_EQ(r.status, 0) << r.out;
  std::vector<std::string> headers;
  std::vector<std::pair<std::string, std::string>> moves;  // header, SetCursorPos call
  bool underHeader = false;
  for (const std::string& line : Lines(r.out)) {
    if (line.rfind(U8(u8"── "), 0) == 0) {
      headers.push_back(line.substr(U8(u8"── ").size()));
      underHeader = true;
    } else if (IsCallLine(line)) {
      EXPECT_TRUE(underHeader) << "a call before any line: " << line;
      if (line.find("SetCursorPos") != std::string::npos) moves.emplace_back(headers.back(), line.substr(14));
    } else {
      underHeader = false;  // the end state
    }
  }
  ASSERT_FALSE(headers.empty()) << r.out;
  EXPECT_EQ(headers.front(), U8(u8"程序自己（启动、热键、托盘、定时器、退出）"));
  const std::vector<std::pair<std::string, std::string>> expected = {
      {U8(u8"第 4 行 [主] 鼠标移至[X10Y20]"), "SetCursorPos(10, 20)"},
      {U8(u8"第 10 行 [子]（第 2 层）鼠标移至[X50Y60]"), "SetCursorPos(50, 60)"},
      {U8(u8"第 6 行 [主] 鼠标移至[X30Y40]"), "SetCursorPos(30, 40)"},
  };
  EXPECT_EQ(moves, expected) << r.out;
  // The sub-script's start belongs to the line that ran it.
  EXPECT_NE(r.out.find(U8(u8"── 第 5 行 [主] 运行脚本[子]\n")), std::string::npos) << r.out;
  // Quitting at the end is the program's again.
  EXPECT_EQ(headers.back(), U8(u8"程序自己（启动、热键、托盘、定时器、退出）")) << r.out;
}

TEST_F(SimLinesTest, JsonCarriesTheLineOnEveryCall) {
  Write("n.txt", kNested);
  const Result r = Tool("sim n.txt --time 2 --json");
  ASSERT_EQ(r.status, 0) << r.out;
  int calls = 0;
  for (const std::string& line : Lines(r.out)) {
    if (line.rfind("{\"t\":", 0) != 0) continue;
    ++calls;
    EXPECT_NE(line.find(",\"depth\":"), std::string::npos) << line;
    EXPECT_TRUE(line.find("\"program\":true") != std::string::npos || line.find("\"line\":") != std::string::npos)
        << line;
  }
  EXPECT_GT(calls, 10);
  EXPECT_NE(r.out.find(U8(u8"\"args\":\"50, 60\",\"result\":\"\",\"depth\":2,\"line\":10,\"section\":\"子\","
                          u8"\"text\":\"鼠标移至[X50Y60]\"}")),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\"call\":\"TrayCreate\",\"args\":\"\",\"result\":\"\",\"depth\":0,\"program\":true}"),
            std::string::npos)
      << r.out;
}

// The line log: the lines passed, each once per pass, with the time its
// pass began; comment lines too (a pass costs a step), no calls; a line a
// stop cut short is not in it.
TEST_F(SimLinesTest, LinesPrintsTheLineLog) {
  Write("d.txt", u8"[自启动]<CTRL+F6>\n延时\n第一行\n// 说明\n鼠标移至[X1Y1]\n延时[5]秒\n鼠标移至[X2Y2]\n结束\n");
  const Result r = Tool("sim d.txt --time 2 --lines");
  ASSERT_EQ(r.status, 0) << r.out;
  std::vector<std::string> log;
  for (const std::string& line : Lines(r.out)) {
    EXPECT_EQ(line.find("SetCursorPos"), std::string::npos) << line;
    if (IsCallLine(line)) log.push_back(line);
  }
  const std::vector<std::string> expected = {
      U8(u8"     0.100 s  第 4 行 [延时] // 说明"),
      U8(u8"     0.100 s  第 5 行 [延时] 鼠标移至[X1Y1]"),
      U8(u8"     0.100 s  第 6 行 [延时] 延时[5]秒"),
  };
  EXPECT_EQ(log, expected) << r.out;

  const Result json = Tool("sim d.txt --time 2 --lines --json");
  EXPECT_NE(json.out.find(U8(u8"{\"t\":100,\"depth\":1,\"line\":6,\"section\":\"延时\",\"text\":\"延时[5]秒\"}\n")),
            std::string::npos)
      << json.out;
}

// A long line is shortened in the label, at a character, never inside one.
TEST_F(SimLinesTest, LongLinesAreShortened) {
  Write("l.txt",
        u8"[自启动]<CTRL+F6>\n长\n第一行\n弹出气泡["
        u8"一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十]\n结束\n");
  const Result r = Tool("sim l.txt --time 1");
  EXPECT_NE(
      r.out.find(
          U8(u8"── 第 4 行 [长] 弹出气泡[一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三四五…\n")),
      std::string::npos)
      << r.out;
}

// Where the run stood when the time ran out, for each way of waiting.
TEST_F(SimLinesTest, TheSummaryTellsWhereTheRunStood) {
  const struct {
    const char* name;
    const char8_t* script;
    const char* options;
    const char8_t* expected;
  } cases[] = {
      {"delay", u8"[自启动]<CTRL+F6>\n等\n第一行\n鼠标移至[X1Y1]\n延时[5]秒\n结束\n", "--time 2",
       u8"运行停在第 5 行 [等] “延时[5]秒”：在延时 5 秒，还剩 3.1 秒\n"},
      {"key trigger", u8"[自启动]<CTRL+F6>\n等\n第一行\n当单击(F9)跳到语句[1]\n结束\n", "--time 2",
       u8"运行停在第 4 行 [等] “当单击(F9)跳到语句[1]”：在等按键 F9（当单击），一直没有按下\n"},
      {"time trigger", u8"[自启动]<CTRL+F6>\n等\n第一行\n当时间(08:30:00)每天等待条件跳到语句[1]\n结束\n", "--time 2",
       u8"运行停在第 4 行 [等] “当时间(08:30:00)每天等待条件跳到语句[1]”：在等时间 08:30:00（当时间），还没有到；"
       u8"它一直在重复第 4 行"},
      {"message box", u8"[自启动]<CTRL+F6>\n等\n第一行\n弹出信息[好了吗]\n结束\n", "--time 2 --box-open 60000",
       u8"运行停在第 4 行 [等] “弹出信息[好了吗]”：在等消息框 “好了吗” 被关上\n"},
      {"window loop",
       u8"[自启动]<CTRL+F6>\n等窗口\n第一行\n：等\n当<符合条件>存在窗口标题(无标题 - 记事本)跳到标签[到了]\n"
       u8"延时[100]毫秒\n跳到标签[等]\n：到了\n单击鼠标左键\n结束\n",
       "--time 3.05",
       u8"运行停在第 6 行 [等窗口] “延时[100]毫秒”：在延时 0.1 秒，还剩 0.05 秒；它在第 4–7 行之间循环，反复检查"
       u8"“当<符合条件>存在窗口标题(无标题 - 记事本)跳到标签[到了]”，结果一直没有变\n"},
      {"busy line", u8"[自启动]<CTRL+F6>\n忙\n第一行\n跳到语句[2]\n结束\n", "--step-limit 5000",
       u8"运行停在第 4 行 [忙] “跳到语句[2]”：在执行这一行；它一直在重复第 4 行\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Write("s.txt", c.script);
    const Result r = Tool(std::string("sim s.txt ") + c.options);
    EXPECT_NE(r.out.find(U8(c.expected)), std::string::npos) << r.out;
  }
  // A run that ended by itself stood nowhere.
  Write("e.txt", u8"[自启动]<CTRL+F6>\n完\n第一行\n鼠标移至[X1Y1]\n结束\n");
  const Result ended = Tool("sim e.txt --time 2");
  EXPECT_EQ(ended.out.find(U8(u8"运行停在")), std::string::npos) << ended.out;
  EXPECT_NE(Tool("sim e.txt --time 2 --json").out.find("\"standing\":null"), std::string::npos);
}

// The error path names the line and the reason in the author's language,
// the runner's own text beside it.
TEST_F(SimLinesTest, TheErrorPathIsToldInChinese) {
  const struct {
    const char8_t* line;
    const char8_t* expected;
  } cases[] = {
      {u8"跳到语句[99]",
       u8"静默中止：第 101 行“”：要执行的行号超出了这一段（跳到或返回到了不存在的行）"
       u8"（运行程序的原文：List index out of bounds (98)）"},
      {u8"鼠标移至[XabcY1]", u8"一段应当是整数的文字不是整数（运行程序的原文："},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(c.line));
    std::ofstream(dir + "/x.txt", std::ios::binary)
        << U8(u8"[自启动]<CTRL+F6>\n错\n第一行\n") + U8(c.line) + "\n" + U8(u8"结束\n");
    const Result r = Tool("sim x.txt --time 2");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find(U8(c.expected)), std::string::npos) << r.out;
  }
}

}  // namespace
}  // namespace tamblo

namespace tamblo {
namespace {

// A scenario in time: each change of the desktop at a virtual time ends a
// loop that waits for it at that time, and without the change the loop
// spins to the end.
TEST_F(SimLinesTest, ChangesAtTimesEndTheLoopsThatWaitForThem) {
  const struct {
    const char* name;
    const char8_t* condition;
    const char8_t* setUp;   // the desktop at time 0
    const char8_t* change;  // what changes later
    const char8_t* leftAt;  // the line after the loop, in the line log
  } cases[] = {
      {"window appears", u8"当<符合条件>存在窗口标题(记事本)跳到标签[到了]", u8"", u8"--window-at '3:记事本'",
       u8"     3.000 s  第 9 行 [等] 单击鼠标左键"},
      {"window closes", u8"当<不符合条件>存在窗口标题(记事本)跳到标签[到了]", u8"--window '记事本'",
       u8"--window-gone '2.5:记事本'", u8"     2.500 s  第 9 行 [等] 单击鼠标左键"},
      {"point changes colour", u8"当<符合条件>点坐标(X10Y10){0000FF}跳到标签[到了]", u8"",
       u8"--paint-at '1.2:10,10,11,11=0000FF'", u8"     1.200 s  第 9 行 [等] 单击鼠标左键"},
      {"process starts", u8"当<符合条件>存在进程(calc.exe)跳到标签[到了]", u8"", u8"--process-at 4:calc.exe",
       u8"     4.000 s  第 9 行 [等] 单击鼠标左键"},
      {"process ends", u8"当<不符合条件>存在进程(calc.exe)跳到标签[到了]", u8"--process calc.exe",
       u8"--process-gone 2:calc.exe", u8"     2.000 s  第 9 行 [等] 单击鼠标左键"},
      {"file appears", u8"当<符合条件>存在文件(C:\\好了.txt)跳到标签[到了]", u8"", u8"--file-at '1.5:C:\\好了.txt'",
       u8"     1.500 s  第 9 行 [等] 单击鼠标左键"},
      {"relative file goes", u8"当<不符合条件>存在文件(D:\\w\\锁)跳到标签[到了]",
       u8"--drives CD --cwd 'D:\\w' --file 锁", u8"--file-gone 2:锁", u8"     2.000 s  第 9 行 [等] 单击鼠标左键"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(dir + "/w.txt", std::ios::binary)
        << U8(u8"[自启动]<CTRL+F6>\n等\n第一行\n：等\n") + U8(c.condition) +
               U8(u8"\n延时[100]毫秒\n跳到标签[等]\n：到了\n单击鼠标左键\n结束\n");
    const Result changed = Tool("sim w.txt --time 10 --lines " + U8(c.setUp) + " " + U8(c.change));
    EXPECT_EQ(changed.status, 0) << changed.out;
    EXPECT_NE(changed.out.find(U8(c.leftAt) + "\n"), std::string::npos) << changed.out;
    // The same run without its change never leaves the loop.
    const Result unchanged = Tool("sim w.txt --time 10 --lines " + U8(c.setUp));
    EXPECT_EQ(unchanged.out.find(U8(u8"单击鼠标左键")), std::string::npos) << unchanged.out;
  }
}

// Opening a program brings up its window and its process after the delay
// given; the script's wait for the window ends then. A document opens its
// window without a process of its own name.
TEST_F(SimLinesTest, OpensBringsUpWhatTheFileOpens) {
  Write("o.txt",
        u8"[自启动]<CTRL+F6>\n开\n第一行\n打开文件[C:\\Windows\\notepad.exe]\n：等\n"
        u8"当<符合条件>存在窗口标题(无标题 - "
        u8"记事本)跳到标签[到了]\n延时[100]毫秒\n跳到标签[等]\n：到了\n单击鼠标左键\n结束\n");
  const Result r = Tool(U8(u8"sim o.txt --time 10 --lines --opens '2:notepad.exe=无标题 - 记事本'"));
  EXPECT_NE(r.out.find(U8(u8"     2.100 s  第 10 行 [开] 单击鼠标左键\n")), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(U8(u8"  窗口“无标题 - 记事本”\n")), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(U8(u8"  进程 notepad.exe\n")), std::string::npos) << r.out;
  // The window comes by the default delay of 1 s, and the open is the line's.
  const Result calls = Tool(U8(u8"sim o.txt --time 3 --opens 'notepad.exe=无标题 - 记事本'"));
  EXPECT_NE(calls.out.find(U8(u8"── 第 4 行 [开] 打开文件[C:\\Windows\\notepad.exe]\n"
                              u8"     0.100 s  ShellExecuteA(65552, \"open\", \"C:\\Windows\\notepad.exe\", 5)\n")),
            std::string::npos)
      << calls.out;
  EXPECT_NE(calls.out.find(U8(u8"── 第 10 行 [开] 单击鼠标左键\n     1.100 s  ")), std::string::npos) << calls.out;

  Write("d.txt", u8"[自启动]<CTRL+F6>\n开\n第一行\n打开文件[C:\\说明.txt]\n结束\n");
  const Result doc = Tool(U8(u8"sim d.txt --time 3 --opens '说明.txt=说明.txt - 记事本'"));
  EXPECT_NE(doc.out.find(U8(u8"  窗口“说明.txt - 记事本”\n")), std::string::npos) << doc.out;
  EXPECT_EQ(doc.out.find(U8(u8"  进程 ")), std::string::npos) << doc.out;
}

// A change's value is read as a whole; one that is wrong refuses the run.
TEST_F(SimLinesTest, WrongChangesAreRefused) {
  Write("e.txt", u8"[自启动]<CTRL+F6>\n完\n第一行\n结束\n");
  for (const char* option :
       {"--window-at W", "--window-at x:W", "--window-at 5:", "--paint-at 1:1,2,3=FF", "--paint-at 1:1,2,3,4=GG",
        "--process-at -1:a.exe", "--file-gone 1", "--opens notepad.exe", "--opens =T", "--opens a.exe="}) {
    SCOPED_TRACE(option);
    const Result r = Tool(std::string("sim e.txt ") + option);
    EXPECT_EQ(r.status, 2) << r.out;
  }
}

}  // namespace
}  // namespace tamblo
