// The tamblo command as a script author runs it: exit codes, messages,
// outputs, and inputs left untouched.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "tool_fixture.h"
#include "tools/lint/reach.h"
#include "script/script_package.h"
#include "script/statement_forms.h"

namespace tamblo {
namespace {

using Result = ToolResult;

class ToolTest : public ToolDirTest {
 protected:
  // A stand-in runner: an executable header and zero bytes at its end.
  void MakeRunner() { Write("runner.exe", "MZ" + std::string(200, 'x') + std::string(4, '\0')); }
};

// UTF-8 text: the tool reads UTF-8 scripts and writes UTF-8 for the
// terminal, while plain literals of the tests are compiled to code page 936.
std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

const std::string kUtf8Script = U8(u8"[CTRL+F5]<CTRL+F6>\n演示\nx\n鼠标移至[X1Y2]\n结束\n");

TEST_F(ToolTest, UsageAndHelp) {
  EXPECT_EQ(Tool("").status, 2);
  EXPECT_EQ(Tool("--help").status, 0);
  EXPECT_EQ(Tool("frobnicate").status, 2);
  for (const char* command : {"check", "sim", "info", "unpack", "pack"}) {
    SCOPED_TRACE(command);
    EXPECT_EQ(Tool(std::string(command) + " --help").status, 0);
    EXPECT_EQ(Tool(command).status, 2);
  }
}

TEST_F(ToolTest, PackConvertsAndAppendsTheTrailer) {
  MakeRunner();
  Write("s.txt", kUtf8Script);
  const Result r = Tool("pack runner.exe s.txt -o out.exe");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string runner = Read("runner.exe"), out = Read("out.exe");
  ASSERT_EQ(out.compare(0, runner.size(), runner), 0);
  const std::string text = "[CTRL+F5]<CTRL+F6>\r\n演示\r\nx\r\n鼠标移至[X1Y2]\r\n结束\r\n";  // code page 936
  // Zero bytes before the package make the program's size a multiple of 8,
  // so that a signing tool appends its table right after the trailer.
  const std::string trailer = BuildPackageTrailer(text);
  ASSERT_GE(out.size(), runner.size() + trailer.size());
  const size_t gap = out.size() - runner.size() - trailer.size();
  EXPECT_LT(gap, 8u);
  EXPECT_EQ(out.size() % 8, 0u);
  EXPECT_EQ(out.substr(runner.size()), std::string(gap, '\0') + trailer);
  EXPECT_EQ(Read("s.txt"), kUtf8Script);  // the input is untouched
  // Unpacked again, the script reads as it was written (with CR LF breaks).
  const Result u = Tool("unpack out.exe -o back.txt");
  ASSERT_EQ(u.status, 0) << u.out;
  std::string original = kUtf8Script, back = Read("back.txt");
  std::string crlf;
  for (char c : original) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(back, crlf);
  EXPECT_EQ(Tool("unpack out.exe -o back.txt").status, 1);  // never overwritten
  EXPECT_EQ(Tool("unpack out.exe --gbk").out, text);
}

// pack streams a UTF-8 reading into its output as it converts; a file that
// is code page 936 after megabytes of ASCII starts again after the runner,
// and the package is the one the checked (unstreamed) pack makes.
TEST_F(ToolTest, PackStartsAgainWhenAScriptIsNotUtf8AfterAll) {
  MakeRunner();
  std::string script = "[F5]<F6>\r\nmain\r\nx\r\n";
  while (script.size() < (3u << 20)) script += "// plain ASCII, valid UTF-8 as well\r\n";
  Write("late.txt", script + "\xB5\xAF\xB3\xF6\xD0\xC5\xCF\xA2[x]\r\n\xBD\xE1\xCA\xF8\r\n");
  const Result streamed = Tool("pack runner.exe late.txt -o a.exe");
  ASSERT_EQ(streamed.status, 0) << streamed.out;
  EXPECT_NE(streamed.out.find(U8(u8"脚本编码：代码页 936")), std::string::npos) << streamed.out;
  ASSERT_EQ(Tool("pack runner.exe late.txt -o b.exe --check").status, 0);
  const std::string a = Read("a.exe");
  EXPECT_EQ(a.size(), Read("b.exe").size());
  EXPECT_TRUE(a == Read("b.exe"));
}

TEST_F(ToolTest, PackRefusesBadInput) {
  MakeRunner();
  Write("s.txt", kUtf8Script);
  Write("empty.txt", "");
  Write("emoji.txt", "[F5]<F6>\nab\xF0\x9F\x98\x80\n");
  Write("notexe.bin", std::string(300, 'z'));
  struct Case {
    const char* args;
    const char8_t* message;
  } cases[] = {
      {"pack missing.exe s.txt -o o1.exe", u8"missing.exe：无法打开"},
      {"pack runner.exe missing.txt -o o2.exe", u8"missing.txt：无法打开"},
      {"pack runner.exe empty.txt -o o3.exe", u8"empty.txt：空脚本"},
      {"pack notexe.bin s.txt -o o4.exe", u8"不是 Windows 可执行文件"},
      {"pack runner.exe emoji.txt -o o5.exe", u8"emoji.txt:2:3：这个字符在代码页 936 里没有"},
      {"pack runner.exe s.txt -o s.txt", u8"输出不能是运行程序或脚本本身"},
      {"pack runner.exe s.txt -o runner.exe", u8"输出不能是运行程序或脚本本身"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const Result r = Tool(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find(U8(c.message)), std::string::npos) << r.out;
  }
  EXPECT_EQ(Read("s.txt"), kUtf8Script);
  EXPECT_EQ(Read("runner.exe"), "MZ" + std::string(200, 'x') + std::string(4, '\0'));
  // A runner that already carries a package.
  ASSERT_EQ(Tool("pack runner.exe s.txt -o packed.exe").status, 0);
  EXPECT_NE(Tool("pack packed.exe s.txt -o again.exe").out.find(U8(u8"已经带有脚本包")), std::string::npos);
  EXPECT_FALSE(Exists("again.exe"));
}

TEST_F(ToolTest, PackCheckRefusesErrorsUnlessForced) {
  MakeRunner();
  Write("bad.txt", U8(u8"[F5]<F6>\nmain\nx\n延时[1.5]秒\n结束\n"));
  const Result r = Tool("pack --check runner.exe bad.txt -o bad.exe");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("T021"), std::string::npos) << r.out;
  EXPECT_FALSE(Exists("bad.exe"));
  // --force is about the output only; packing despite errors is --allow-errors.
  EXPECT_EQ(Tool("pack --check --force runner.exe bad.txt -o bad.exe").status, 1);
  EXPECT_FALSE(Exists("bad.exe"));
  EXPECT_EQ(Tool("pack --check --allow-errors runner.exe bad.txt -o bad.exe").status, 0);
  EXPECT_TRUE(Exists("bad.exe"));
  EXPECT_EQ(Tool("pack --allow-errors runner.exe bad.txt -o bad2.exe").status, 2);
}

TEST_F(ToolTest, CheckReportsLinesInUtf8) {
  Write("s.txt", kUtf8Script);
  Result r = Tool("check s.txt");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find(U8(u8"0 个错误")), std::string::npos) << r.out;
  Write("bad.txt", U8(u8"[F5]<F6>\n演示\nx\n延时[1.5]秒\n结束\n"));
  r = Tool("check bad.txt");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find(U8(u8"bad.txt:4: 错误 T021")), std::string::npos) << r.out;
  EXPECT_EQ(Tool("check missing.txt").status, 1);
  Write("binary.bin", std::string("\x01\x00\x02", 3));
  r = Tool("check binary.bin");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find(U8(u8"binary.bin:1:2：含零字节")), std::string::npos) << r.out;
  Write("bom.txt", "\xEF\xBB\xBF[F5]<F6>\nab\xE4\xB8\n");
  r = Tool("check bom.txt");
  EXPECT_NE(r.out.find(U8(u8"bom.txt:2:3：无效的 UTF-8 字节 0xE4")), std::string::npos) << r.out;
}

TEST_F(ToolTest, ExamplesCheckCleanAndTheTrapsExampleDoesNot) {
  Result r = Tool("check --quiet '" TAMBLO_SOURCE_DIR "/examples/demo.txt'");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find(U8(u8"0 个错误，0 个警告")), std::string::npos) << r.out;
  r = Tool("check --quiet '" TAMBLO_SOURCE_DIR "/examples/traps.txt'");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find(U8(u8"2 个错误，6 个警告")), std::string::npos) << r.out;
}

TEST_F(ToolTest, InfoShowsTheDialogRowsSectionsAndHotkeys) {
  Write("s.txt", kUtf8Script);
  const Result r = Tool("info s.txt");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find(U8(u8"Tamblo名：演示")), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(U8(u8"脚本行数：6")), std::string::npos) << r.out;  // the length bytes add a line
  EXPECT_NE(r.out.find(U8(u8"启动 CTRL+F5：修饰键 2，虚拟键码 116")), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(U8(u8"演示：名字在第 2 行，语句第 3–5 行")), std::string::npos) << r.out;
}

// A package that shuts down, restarts and deletes through lines the
// inherited rating missed: the dialog row of `tamblo info` and the rating of
// `tamblo check` say so, line by line.
TEST_F(ToolTest, InfoAndCheckRateTheSameLinesUnsafe) {
  Write("s.txt",
        U8(u8"[F5]<F6>\n演示\nx\n关闭计算机 \n重启计算机^x■\n删除文件 [C:\\a.txt]\n删除文件：[C:\\w\\*]\n结束\n"));
  Result r = Tool("info s.txt");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find(U8(u8"安全状况：该Tamblo中含不安全语句,请谨慎使用！    （红色）")), std::string::npos) << r.out;
  r = Tool("check s.txt");
  for (const char* line : {"4", "5", "6", "7"})
    EXPECT_NE(r.out.find("s.txt:" + std::string(line) + U8(u8": 提示 T090: 安全评级：这一行使信息窗口显示“不安全”")),
              std::string::npos)
        << line << "\n"
        << r.out;
  EXPECT_EQ(r.out.find(U8(u8"安全评级：脚本语句安全")), std::string::npos) << r.out;
}

// A package with one line of every statement that reaches outside (the
// table's own examples, in code page 936): `tamblo info` lists each with its
// line number, in text and in JSON.
TEST_F(ToolTest, InfoListsEveryLineThatReachesOutside) {
  std::string script = "[F5]<F6>\r\n演示\r\nx\r\n";
  std::vector<std::pair<int, Reach>> expected;
  int line = 4;
  for (const StatementForm& form : kStatementForms) {
    if (form.reach == Reach::None) continue;
    script += std::string(form.example) + "\r\n";
    expected.push_back({line++, form.reach});
  }
  script += "鼠标移至[X1Y2]\r\n结束\r\n";
  Write("s.txt", script);
  Result r = Tool("info s.txt");
  ASSERT_EQ(r.status, 0) << r.out;
  for (const auto& [n, reach] : expected)
    EXPECT_NE(r.out.find(U8(u8"  第 ") + std::to_string(n) + U8(u8" 行：")), std::string::npos) << n << "\n" << r.out;
  EXPECT_EQ(r.out.find(U8(u8"  第 ") + std::to_string(line) + U8(u8" 行：")), std::string::npos) << r.out;
  r = Tool("info --json s.txt");
  ASSERT_EQ(r.status, 0) << r.out;
  for (const auto& [n, reach] : expected)
    EXPECT_NE(r.out.find("{\"line\":" + std::to_string(n) + ",\"kind\":\"" + ReachName(reach) + "\""),
              std::string::npos)
        << n << "\n"
        << r.out;
  EXPECT_EQ(r.out.find("{\"line\":" + std::to_string(line) + ","), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"unsafe\":true"), std::string::npos) << r.out;
  EXPECT_EQ(Tool("info --jsn s.txt").status, 2);
}

TEST_F(ToolTest, SimReportsTheErrorPathAndLeavesTheInput) {
  const std::string script = U8(u8"[CTRL+F5]<无>\n演示\nx\n延时[1.5]秒\n结束\n");
  Write("s.txt", script);
  Result r = Tool("sim s.txt --time 2");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find(U8(u8"静默中止：第 4 行“延时[1.5]秒”")), std::string::npos) << r.out;
  EXPECT_EQ(Read("s.txt"), script);
  Write("m.txt", kUtf8Script);
  r = Tool("sim m.txt --json --time 2 --cursor 5,5");
  EXPECT_NE(r.out.find("{\"t\":500,\"call\":\"SetCursorPos\",\"args\":\"1, 2\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"cursor\":[1,2]"), std::string::npos) << r.out;
  EXPECT_EQ(Tool("sim m.txt --press 1:nokey").status, 2);
}

// The lines a new user tries first show what Windows does with them.
TEST_F(ToolTest, SimShowsWhatWindowsDoes) {
  Write("demo.txt", U8(u8"[CTRL+F5]<无>\n演示\nx\n删除文件[c:\\a.txt]\n删除文件[c:\\W\\*.txt]\n删除文件[*]\n"
                       u8"标题窗口[untitled - notepad]关闭\n键盘[CONTROL]按下\n按下鼠标左键\n"
                       u8"当<符合条件>存在进程(DEMO.exe)跳到语句[10]\n鼠标移至[X1Y1]\n结束进程[demo.exe]\n"
                       u8"鼠标移至[X2Y2]\n结束\n"));
  const std::string desktop =
      " --file 'C:\\a.txt' --file 'C:\\w\\1.txt' --file 'C:\\w\\1.log' --file 'C:\\Run\\x.dat'"
      " --window 'Untitled - Notepad' --window Other --time 3";
  Result r = Tool("sim demo.txt --cwd 'C:\\run'" + desktop);
  EXPECT_EQ(r.status, 0) << r.out;
  for (const std::string& seen :
       {U8(u8"已删除 C:\\a.txt\n"), U8(u8"已删除 C:\\w\\1.txt\n"), U8(u8"已删除 C:\\Run\\x.dat\n"), U8(u8"窗口“Other”"),
        U8(u8"仍按着：CONTROL、鼠标左键\n"), U8(u8"程序结束了自己的进程（demo.exe）\n")}) {
    EXPECT_NE(r.out.find(seen), std::string::npos) << seen << "\n" << r.out;
  }
  EXPECT_EQ(r.out.find(U8(u8"已删除 C:\\w\\1.log")), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find(U8(u8"Untitled - Notepad”")), std::string::npos) << r.out;  // closed
  EXPECT_EQ(r.out.find("SetCursorPos"), std::string::npos) << r.out;               // the jump ran, the process ended
  r = Tool("sim demo.txt --json" + desktop);
  EXPECT_NE(r.out.find("\"keysDown\":[\"CONTROL\"],\"buttonsDown\":[\"left\"],\"programEnded\":true"),
            std::string::npos)
      << r.out;
  // Without --cwd, "*" resolves in C:\\, where the simulated program lives,
  // and takes the folders there with their files: C:\\Run, C:\\w and theirs.
  EXPECT_NE(r.out.find("\"deleted\":6"), std::string::npos) << r.out;
  EXPECT_EQ(Tool("sim demo.txt --cwd run").status, 2);
}

// The package runs from the simulated desktop's own files: sim needs no
// folder to write in, and a packaged program runs the same as its script.
TEST_F(ToolTest, SimWritesNoFile) {
  Write("m.txt", kUtf8Script);
  MakeRunner();
  ASSERT_EQ(Tool("pack runner.exe m.txt -o m.exe").status, 0);
  const char* old = getenv("TMPDIR");
  const std::string saved = old ? old : "";
  setenv("TMPDIR", Path("no-such-folder").c_str(), 1);
  const Result script = Tool("sim m.txt --time 2 --json --press 0.7:ctrl+F6");
  const Result packaged = Tool("sim m.exe --time 2 --json --press 0.7:ctrl+F6");
  if (old)
    setenv("TMPDIR", saved.c_str(), 1);
  else
    unsetenv("TMPDIR");
  EXPECT_EQ(script.status, 0) << script.out;
  EXPECT_NE(script.out.find("{\"t\":500,\"call\":\"SetCursorPos\",\"args\":\"1, 2\""), std::string::npos) << script.out;
  EXPECT_EQ(packaged.out, script.out);
}

// What sim prints for a few runs of the examples, byte for byte: the call
// log, the end state and the exit status, on the normal path, the error
// path and a limit. After a deliberate change to sim's output,
// TAMBLO_UPDATE_GOLDEN=1 writes the new outputs into tests/golden/sim/, to
// be reviewed as a diff.
TEST_F(ToolTest, SimPrintsWhatItAlwaysHas) {
  const std::string source = TAMBLO_SOURCE_DIR;
  const struct {
    const char* golden;
    const char* file;
    const char* options;
    int status;
  } cases[] = {
      {"demo-time3.txt", "examples/demo.txt", "--time 3", 0},
      {"demo-time3.json", "examples/demo.txt", "--time 3 --json", 0},
      {"flow.txt", "tests/fuzz/seeds/flow.txt", "", 1},
      {"traps-steps.json", "examples/traps.txt", "--step-limit 1000 --json", 3},
  };
  const bool update = getenv("TAMBLO_UPDATE_GOLDEN") != nullptr;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.options);
    const Result r = Tool("sim '" + source + "/" + c.file + "' " + c.options);
    EXPECT_EQ(r.status, c.status);
    const std::string golden = source + "/tests/golden/sim/" + c.golden;
    if (update) std::ofstream(golden, std::ios::binary) << r.out;
    std::ifstream in(golden, std::ios::binary);
    ASSERT_TRUE(in) << golden;
    std::stringstream expected;
    expected << in.rdbuf();
    EXPECT_TRUE(r.out == expected.str()) << "differs from " << golden << ":\n" << r.out;
  }
}

// A start hotkey that cannot be registered never arrives, and sim says so.
TEST_F(ToolTest, SimNeverStartsByAnUnregisteredHotkey) {
  for (const char* header : {"[ALT+P]<无>", "[CTRL+NOKEY]<无>", "[WIN+F5]<无>"}) {
    SCOPED_TRACE(header);
    Write("h.txt", std::string(header) + "\ndemo\nx\n鼠标移至[X1Y1]\n结束\n");
    Result r = Tool("sim h.txt --time 2");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find("SetCursorPos"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(U8(u8"注册不了")), std::string::npos) << r.out;
  }
  Write("ok.txt", "[CTRL+F5]<无>\ndemo\nx\n鼠标移至[X1Y1]\n结束\n");
  Result r = Tool("sim ok.txt --time 2 --json");
  EXPECT_NE(r.out.find("\"startHotkeyUnregistered\":null"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("SetCursorPos"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace tamblo
