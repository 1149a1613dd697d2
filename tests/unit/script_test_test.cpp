// tamblo test: scenario files beside scripts, run and checked; each
// expectation holds or fails naming itself, what the run did and the line
// responsible; a file with a mistake is refused whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "tool_fixture.h"
#include "tools/os/tool_error.h"

namespace tamblo {
namespace {

using Result = ToolResult;

class ScriptTestTest : public ToolDirTest {};

// Lines 4..11: moves, types, closes one window and hides another, deletes a
// file, presses Control and leaves it held, and waits in line 11 until time
// runs out.
constexpr char8_t kScript[] =
    u8"[自启动]<CTRL+F6>\n做事\n第一行\n鼠标移至[X100Y200]\n输入文字[好]\n标题窗口[甲]关闭\n标题窗口[乙]隐藏\n"
    u8"删除文件[C:\\旧.txt]\n键盘[CONTROL]按下\n鼠标移至[X5Y6]\n延时[10]秒\n鼠标移至[X7Y8]\n结束\n";

constexpr char8_t kSetUp[] =
    u8"[[scenario]]\nname = \"场景\"\ntime = 3\nwindow = [\"甲\", \"乙\", \"丙\"]\nfile = \"C:\\\\旧.txt\"\n"
    u8"[scenario.expect]\n";

// Each kind of expectation, once true and once false; the false one names
// itself, its line in the scenario file, what the run did and the line.
TEST_F(ScriptTestTest, EachExpectationHoldsOrFailsNamingTheLine) {
  const struct {
    const char8_t* holds;
    const char8_t* fails;
    const char8_t* failure;
  } cases[] = {
      {u8"ends = \"time\"", u8"ends = \"normally\"",
       u8"期望 ends “normally”（s.test.toml 第 7 行）没有做到：运行被时间或上限停下：运行停在第 11 行 [做事] "
       u8"“延时[10]秒”"},
      {u8"reached = [4, { line = 10, by = 0.5 }]", u8"reached = [{ line = 10, by = 0.05 }]",
       u8"期望 reached 10 by 0.05 s（s.test.toml 第 7 行）没有做到：第一次执行是在 0.3 秒；相关的行：第 10 行 [做事] "
       u8"鼠标移至[X5Y6]"},
      {u8"never-reached = [12]", u8"never-reached = [4]",
       u8"期望 never-reached 4（s.test.toml 第 7 行）没有做到：它在 0.1 秒时执行了；相关的行：第 4 行 [做事] "
       u8"鼠标移至[X100Y200]"},
      {u8"reached = [11]", u8"reached = [12]",
       u8"期望 reached 12（s.test.toml 第 7 行）没有做到：这一行一次也没有执行；运行被时间或上限停下：运行停在第 11 "
       u8"行"},
      {u8"cursor = \"5,6\"", u8"cursor = [100, 200]",
       u8"期望 cursor 100,200（s.test.toml 第 7 行）没有做到：光标停在 (5, 6)；相关的行：第 10 行 [做事] "
       u8"鼠标移至[X5Y6]"},
      {u8"cursor-in = \"0,0,5,6\"", u8"cursor-in = \"6,0,100,100\"",
       u8"期望 cursor-in 6,0,100,100（s.test.toml 第 7 行）没有做到：光标停在 (5, 6)；相关的行：第 10 行"},
      {u8"clipboard = \"好\"", u8"clipboard = \"坏\"",
       u8"期望 clipboard “坏”（s.test.toml 第 7 行）没有做到：剪贴板是“好”；相关的行：第 5 行 [做事] 输入文字[好]"},
      {u8"windows-closed = [\"甲\"]", u8"windows-closed = \"乙\"",
       u8"期望 windows-closed “乙”（s.test.toml 第 7 行）没有做到：窗口还在；相关的行：第 7 行 [做事] "
       u8"标题窗口[乙]隐藏"},
      {u8"windows-hidden = [\"乙\", \"甲\"]", u8"windows-hidden = [\"丙\"]",
       u8"期望 windows-hidden “丙”（s.test.toml 第 7 行）没有做到：窗口还看得见"},
      {u8"deleted = [\"C:\\\\旧.txt\"]", u8"deleted = [\"C:\\\\新.txt\"]",
       u8"期望 deleted “C:\\新.txt”（s.test.toml 第 7 行）没有做到：没有删掉它"},
      {u8"calls = [\"SetCursorPos(100, 200)\", { call = \"SetCursorPos(5\", by = 1 }]",
       u8"calls = [\"SetCursorPos(7, 8)\"]",
       u8"期望 calls “SetCursorPos(7, 8)”（s.test.toml 第 7 行）没有做到：没有这样的调用；运行被时间或上限停下"},
      {u8"no-calls = [\"ExitWindowsEx\", \"SetCursorPos(7\"]", u8"no-calls = [\"keybd_event(17\"]",
       u8"期望 no-calls “keybd_event(17”（s.test.toml 第 7 行）没有做到：在 0.1 秒时调用了；相关的行：第 5 行 [做事] "
       u8"输入文字[好]"},
  };
  Write("s.txt", U8(kScript));
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(c.fails));
    Write("s.test.toml", U8(kSetUp) + U8(c.holds) + "\n");
    const Result holds = Tool("test s.txt");
    EXPECT_EQ(holds.status, 0) << holds.out;
    EXPECT_NE(holds.out.find(U8(u8"  通过  场景\n1 passed, 0 failed\n")), std::string::npos) << holds.out;
    Write("s.test.toml", U8(kSetUp) + U8(c.fails) + "\n");
    const Result fails = Tool("test s.txt");
    EXPECT_EQ(fails.status, 1) << fails.out;
    EXPECT_NE(fails.out.find(U8(u8"  失败  场景\n")), std::string::npos) << fails.out;
    EXPECT_NE(fails.out.find(U8(c.failure)), std::string::npos) << fails.out;
    EXPECT_NE(fails.out.find("0 passed, 1 failed\n"), std::string::npos) << fails.out;
  }
}

// Keys and buttons left held: the failure names them and the line that
// pressed the last of them.
TEST_F(ScriptTestTest, ReleasedNamesWhatIsHeldAndTheLine) {
  Write("s.txt", U8(kScript));
  Write("s.test.toml", U8(kSetUp) + "released = true\n");
  const Result r = Tool("test s.txt");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find(U8(u8"没有做到：仍按着：CONTROL；相关的行：第 9 行 [做事] 键盘[CONTROL]按下")),
            std::string::npos)
      << r.out;
}

// A file with a mistake is refused whole, naming the file, the line and
// what was expected: nothing runs, not even the good scenario before it.
TEST_F(ScriptTestTest, AFileWithAMistakeIsRefusedWhole) {
  const struct {
    const char8_t* body;
    const char8_t* message;
  } cases[] = {
      {u8"nme = \"x\"", u8"s.test.toml 第 7 行：不认识的键 nme"},
      {u8"name = 5", u8"s.test.toml 第 7 行：name 要一个不空的字符串"},
      {u8"name = \"b\"\ntime = 0", u8"s.test.toml 第 8 行：--time 要一个大于 0、最多 10000000 的秒数，不是 0"},
      {u8"name = \"b\"\nwindow-at = \"3\"", u8"s.test.toml 第 8 行：--window-at 要 T:TITLE[@L,T,R,B]"},
      {u8"name = \"b\"\nclipboard-held = \"yes\"", u8"s.test.toml 第 8 行：clipboard-held 要 true 或 false"},
      {u8"name = \"b\"\nlines = true", u8"s.test.toml 第 8 行：不认识的键 lines"},
      // An array's bad item is named at its own line, not at its key's.
      {u8"name = \"b\"\npress = [\n  \"1:ctrl+F6\",\n  \"2:nokey\",\n]", u8"s.test.toml 第 10 行：--press 要 T:KEYS"},
      {u8"name = \"b\"\n[scenario.expect]\ncursor-in = \"10,10,0,0\"",
       u8"s.test.toml 第 9 行：cursor-in 要 \"L,T,R,B\""},
      {u8"name = \"b\"\n[scenario.expect]\ncursor = \"1,99999999999\"", u8"s.test.toml 第 9 行：cursor 要 \"X,Y\""},
      {u8"name = \"b\"\n[scenario.expect]\ncursor = \"1,2,\"", u8"s.test.toml 第 9 行：cursor 要 \"X,Y\""},
      {u8"name = \"b\"\n[scenario.expect]\ncursor-in = \"0,0,9,9,\"",
       u8"s.test.toml 第 9 行：cursor-in 要 \"L,T,R,B\""},
      {u8"name = \"b\"\n[scenario.expect]\nreached = [14]", u8"s.test.toml 第 9 行：reached 要脚本的行号 1..13"},
      {u8"name = \"b\"\n[scenario.expect]\ncalls = [{ call = \"X\", by = -1 }]",
       u8"s.test.toml 第 9 行：by 要 0..10000000 的秒数"},
      {u8"name = \"b\"\n[scenario.expect]\nends = \"often\"", u8"s.test.toml 第 9 行：ends 要 \"normally\""},
      {u8"name = \"b\"\n[scenario.expect]\nwhatever = 1", u8"s.test.toml 第 9 行：不认识的键 whatever"},
      {u8"name = \"b\"\n[scenario.expect]\nreleased = false", u8"s.test.toml 第 9 行：released 只写 true"},
      {u8"name = \"b", u8"s.test.toml 第 7 行：不是正确的 TOML"},
  };
  Write("s.txt", U8(kScript));
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(c.body));
    Write("s.test.toml",
          U8(u8"[[scenario]]\nname = \"好的\"\n[scenario.expect]\nends = \"normally\"\n\n[[scenario]]\n") + U8(c.body) +
              "\n");
    const Result r = Tool("test s.txt");
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find(U8(c.message)), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("passed"), std::string::npos) << r.out;
  }
}

// A folder: every script with a scenario file under it, sub-folders too,
// in order; a scenario file without its script is refused.
TEST_F(ScriptTestTest, AFolderRunsEveryScriptWithScenarios) {
  system(("mkdir -p '" + dir + "/d/sub'").c_str());
  Write("d/a.txt", U8(u8"[自启动]<CTRL+F6>\n甲\n第一行\n鼠标移至[X1Y1]\n结束\n"));
  Write("d/a.test.toml", U8(u8"[[scenario]]\nname = \"一\"\n[scenario.expect]\ncursor = \"1,1\"\n"));
  Write("d/sub/b.txt", U8(u8"[自启动]<CTRL+F6>\n乙\n第一行\n鼠标移至[X2Y2]\n结束\n"));
  Write("d/sub/b.test.toml", U8(u8"[[scenario]]\nname = \"二\"\n[scenario.expect]\ncursor = \"1,1\"\n"));
  Write("d/no-scenarios.txt", U8(u8"[自启动]<CTRL+F6>\n丙\n第一行\n结束\n"));
  const Result r = Tool("test d");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find(U8(u8"d/a.txt：\n  通过  一\nd/sub/b.txt：\n  失败  二\n")), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("1 passed, 1 failed\n"), std::string::npos) << r.out;

  Write("d/orphan.test.toml", U8(u8"[[scenario]]\nname = \"三\"\n"));
  const Result orphan = Tool("test d");
  EXPECT_EQ(orphan.status, 2) << orphan.out;
  EXPECT_NE(orphan.out.find(U8(u8"旁边没有脚本 d/orphan.txt")), std::string::npos) << orphan.out;
  EXPECT_EQ(Tool("test d/no-scenarios.txt").status, 2);
  EXPECT_EQ(Tool("test").status, 2);
}

// The examples carry scenarios, and they pass.
TEST_F(ScriptTestTest, TheExamplesPass) {
  const Result r = Tool("test '" TAMBLO_SOURCE_DIR "/examples'");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find(" passed, 0 failed\n"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace tamblo

namespace tamblo {
namespace {

// The demo with one of its expectations made false: the failure names it,
// its line, what the run did and the line that put the cursor there.
TEST_F(ScriptTestTest, TheDemoFailsWithAFalseExpectation) {
  std::ifstream script(TAMBLO_SOURCE_DIR "/examples/demo.txt", std::ios::binary);
  std::ifstream scenarios(TAMBLO_SOURCE_DIR "/examples/demo.test.toml", std::ios::binary);
  std::stringstream s, t;
  s << script.rdbuf();
  t << scenarios.rdbuf();
  std::string toml = t.str();
  const std::string truth = "cursor-in = \"600,500,700,600\"";
  const size_t at = toml.find(truth);
  ASSERT_NE(at, std::string::npos);
  const int line = 1 + static_cast<int>(std::count(toml.begin(), toml.begin() + static_cast<long>(at), '\n'));
  toml.replace(at, truth.size(), "cursor-in = \"0,0,10,10\"");
  Write("demo.txt", s.str());
  Write("demo.test.toml", toml);
  const Result r = Tool("test demo.txt");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(
      r.out.find(U8(u8"期望 cursor-in 0,0,10,10（demo.test.toml 第 ") + std::to_string(line) +
                 U8(u8" 行）没有做到：光标停在 (601, 537)；相关的行：第 17 行 [Tamblo演示] 范围(H600I500J700K600)\n")),
      std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("1 passed, 1 failed\n"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace tamblo
