// What `tamblo sim` prints of a run: each call as a line, and the end
// state, read once from the desktop and written as text or as JSON.
#include <gtest/gtest.h>

#include <string>

#include "script/key_names.h"
#include "tools/cli/sim_report.h"

namespace tamblo {
namespace {

// Every line and field of the end state that a run can show, with the
// texts that JSON escapes.
SimEndState EverythingShown() {
  SimEndState end;
  end.cursor = {-1, 1023};
  end.trayHint = U8(u8"提示\t");
  end.trayVisible = true;
  end.clipboard = "a\nb\"\\\x01";
  end.windows = {"W", U8(u8"记事本（隐藏）")};
  end.processes = {"p.exe"};
  end.deleted = {"C:\\a.txt", "C:\\b"};
  end.volume = 65535;
  end.inputBlocked = true;
  end.exitRequests = {8, 2};
  end.error = U8(u8"第 3 行“延时[1.5]\t秒”：出错");
  end.keysDown = {"CONTROL", U8(u8"键码 232")};
  end.leftButtonDown = end.rightButtonDown = true;
  end.programEnded = true;
  end.ownProcess = "demo.exe";
  end.startUnregistered = true;
  end.unregisteredStart = "CTRL+NOKEY";
  end.limitNote = U8(u8"到了步数上限 9");
  end.calls = 69;
  end.steps = 14;
  end.stoppedAtMs = 1500;
  RunStanding standing;
  standing.line = 6;
  standing.section = U8(u8"等\t");
  standing.doing = U8(u8"在延时");
  standing.loopFirst = 4;
  standing.loopLast = 7;
  standing.polled = {U8(u8"“当<符合条件>存在窗口标题(记事本)跳到标签[到了]”")};
  standing.text = U8(u8"运行停在第 6 行");
  end.standing = standing;
  return end;
}

TEST(SimReport, TextShowsEachLineOfTheEndState) {
  EXPECT_EQ(SimTextReport(SimEndState{}),
            U8(u8"\n运行结束时：\n  光标 (0, 0)\n  托盘提示“”（图标已隐藏）\n  剪贴板“”\n  音量 0\n"
               u8"  0 次调用，0 步，虚拟时间 0 秒\n"));
  EXPECT_EQ(SimTextReport(EverythingShown()),
            U8(u8"\n运行结束时：\n  光标 (-1, 1023)\n  托盘提示“提示\t”\n  剪贴板“a\nb\"\\\x01”\n"
               u8"  窗口“W”\n  窗口“记事本（隐藏）”\n  进程 p.exe\n  已删除 C:\\a.txt\n  已删除 C:\\b\n  音量 65535\n"
               u8"  键盘和鼠标被锁住\n  请求关机或重启（标志 8）\n  请求关机或重启（标志 2）\n"
               u8"  仍按着：CONTROL、键码 232、鼠标左键、鼠标右键\n  69 次调用，14 步，虚拟时间 1.5 秒\n"
               u8"程序结束了自己的进程（demo.exe）\n"
               u8"注意：启动热键 CTRL+NOKEY 注册不了（不是键名或修饰键名，或者已被 Alt+P 或别的程序占用），"
               u8"这个热键永远不会生效，运行不会开始\n"
               u8"静默中止：第 3 行“延时[1.5]\t秒”：出错\n注意：到了步数上限 9\n运行停在第 6 行\n"));
  // A tray icon that was removed is not said to be hidden; only buttons held.
  SimEndState removed;
  removed.trayRemoved = true;
  removed.rightButtonDown = true;
  removed.stoppedAtMs = 61'000;
  const std::string text = SimTextReport(removed);
  EXPECT_NE(text.find(U8(u8"  托盘提示“”\n")), std::string::npos) << text;
  EXPECT_NE(text.find(U8(u8"  仍按着：鼠标右键\n")), std::string::npos) << text;
  EXPECT_NE(text.find(U8(u8"虚拟时间 61 秒\n")), std::string::npos) << text;
}

// One line, its fields always in this order; control characters as \u00XX
// (a tab is \u0009, never \t), other UTF-8 as it is.
TEST(SimReport, JsonIsOneLineWithEveryField) {
  EXPECT_EQ(SimJsonReport(SimEndState{}),
            "{\"end\":{\"cursor\":[0,0],\"trayHint\":\"\",\"trayVisible\":false,\"clipboard\":\"\",\"windows\":[],"
            "\"processes\":[],\"deleted\":0,\"volume\":0,\"inputBlocked\":false,\"exitRequests\":0,\"error\":null,"
            "\"keysDown\":[],\"buttonsDown\":[],\"programEnded\":false,\"startHotkeyUnregistered\":null,"
            "\"limit\":null,\"standing\":null,\"steps\":0,\"calls\":0}}\n");
  EXPECT_EQ(SimJsonReport(EverythingShown()),
            U8(u8"{\"end\":{\"cursor\":[-1,1023],\"trayHint\":\"提示\\u0009\",\"trayVisible\":true,"
               u8"\"clipboard\":\"a\\u000ab\\\"\\\\\\u0001\",\"windows\":[\"W\",\"记事本（隐藏）\"],"
               u8"\"processes\":[\"p.exe\"],\"deleted\":2,\"volume\":65535,\"inputBlocked\":true,\"exitRequests\":2,"
               u8"\"error\":\"第 3 行“延时[1.5]\\u0009秒”：出错\",\"keysDown\":[\"CONTROL\",\"键码 232\"],"
               u8"\"buttonsDown\":[\"left\",\"right\"],\"programEnded\":true,"
               u8"\"startHotkeyUnregistered\":\"CTRL+NOKEY\",\"limit\":\"到了步数上限 9\","
               u8"\"standing\":{\"line\":6,\"section\":\"等\\u0009\",\"doing\":\"在延时\",\"loop\":[4,7],"
               u8"\"polled\":[\"“当<符合条件>存在窗口标题(记事本)跳到标签[到了]”\"],\"text\":\"运行停在第 6 行\"},"
               u8"\"steps\":14,"
               u8"\"calls\":69}}\n"));
}

TEST(SimReport, ReadsTheEndStateFromTheDesktop) {
  SimDesktop desktop;
  const WindowHandle hidden = desktop.AddWindow("记事本", {0, 0, 10, 10});
  desktop.AddWindow("W", {0, 0, 10, 10});
  desktop.Window(hidden)->visible = false;
  desktop.AddProcess("p.exe");
  desktop.SetOwnExeFile("演示.exe");
  ASSERT_TRUE(VkToKeyName(0xE8).empty());
  desktop.keybd_event(0xE8, 0, 0, 0);
  desktop.keybd_event(0x11, 0, 0, 0);  // CONTROL
  desktop.SetCursorPos(7, 8);
  RunContext::RunErrorReport error;
  error.set = true;
  error.origin = 10;  // the section's first line
  error.position = 2;
  error.line = "延时[1.5]秒";
  error.message = "不是整数";
  SimResult result;
  result.reached = SimLimit::Steps;
  result.steps = 1001;
  result.stoppedAt = 1500;
  result.startUnregistered = true;
  result.unregisteredStart = "CTRL+无";
  SimOptions options;
  options.stepLimit = 1000;
  SimEndState end = ReadSimEndState(desktop, error, result, options, 42);
  EXPECT_EQ(end.cursor.x, 7);
  EXPECT_EQ(end.cursor.y, 8);
  // The program's own window is left out; a hidden one is said so.
  EXPECT_EQ(end.windows, (std::vector<std::string>{U8(u8"记事本（隐藏）"), "W"}));
  EXPECT_EQ(end.processes, std::vector<std::string>{"p.exe"});
  EXPECT_EQ(end.ownProcess, U8(u8"演示.exe"));
  EXPECT_EQ(end.keysDown, (std::vector<std::string>{"CONTROL", U8(u8"键码 232")}));
  EXPECT_EQ(end.error, U8(u8"第 13 行“延时[1.5]秒”：运行出错（运行程序的原文：不是整数）"));
  EXPECT_TRUE(end.startUnregistered);
  EXPECT_EQ(end.unregisteredStart, U8(u8"CTRL+无"));
  EXPECT_EQ(end.limitNote, U8(u8"到了步数上限 1000（--step-limit），运行在第 1001 步、虚拟时间 1.5 秒时被停下"));
  EXPECT_EQ(end.calls, 42u);
  EXPECT_EQ(end.steps, 1001u);

  // A line of no section counts from the script's first line.
  error.origin = -1;
  result.reached = SimLimit::Wall;
  options.wallLimitMs = 2500;
  end = ReadSimEndState(desktop, error, result, options, 42);
  EXPECT_EQ(end.error, U8(u8"第 3 行“延时[1.5]秒”：运行出错（运行程序的原文：不是整数）"));
  EXPECT_EQ(end.limitNote, U8(u8"到了真实时间上限 2.5 秒（--wall-limit），运行在第 1001 步、虚拟时间 1.5 秒时被停下"));

  error.set = false;
  result.reached = SimLimit::None;
  result.startUnregistered = false;
  result.unregisteredStart.clear();
  end = ReadSimEndState(desktop, error, result, options, 0);
  EXPECT_FALSE(end.error);
  EXPECT_TRUE(end.limitNote.empty());
  EXPECT_FALSE(end.startUnregistered);
  EXPECT_TRUE(end.unregisteredStart.empty());
}

// An empty start hotkey registers nothing: the note says so, and JSON
// gives its text as "" rather than null, which means registered.
TEST(SimReport, AnEmptyStartHotkeyIsSaid) {
  SimEndState end;
  end.startUnregistered = true;
  const std::string text = SimTextReport(end);
  EXPECT_NE(text.find(U8(u8"注意：文件头的启动热键是空的（[]），不会注册任何热键，运行不会开始")), std::string::npos)
      << text;
  EXPECT_NE(SimJsonReport(end).find("\"startHotkeyUnregistered\":\"\","), std::string::npos) << SimJsonReport(end);
  end.startUnregistered = false;
  EXPECT_EQ(SimTextReport(end).find(U8(u8"注意")), std::string::npos);
  EXPECT_NE(SimJsonReport(end).find("\"startHotkeyUnregistered\":null,"), std::string::npos);
}

TEST(SimReport, ACallIsALineOfTextOrJson) {
  const struct {
    SimCall call;
    const char8_t *text, *json;
  } cases[] = {
      {{500, "SetCursorPos", "1, 2", ""},
       u8"     0.500 s  SetCursorPos(1, 2)\n",
       u8"{\"t\":500,\"call\":\"SetCursorPos\",\"args\":\"1, 2\",\"result\":\"\"}\n"},
      // Arguments and results are code page 936 bytes, written as UTF-8.
      {{61'000, "FindWindowA", "\"记事本\"", "0x20000"},
       u8"    61.000 s  FindWindowA(\"记事本\") -> 0x20000\n",
       u8"{\"t\":61000,\"call\":\"FindWindowA\",\"args\":\"\\\"记事本\\\"\",\"result\":\"0x20000\"}\n"},
      {{1, "TraySetHint", "\"a\tb\"", ""},
       u8"     0.001 s  TraySetHint(\"a\tb\")\n",
       u8"{\"t\":1,\"call\":\"TraySetHint\",\"args\":\"\\\"a\\u0009b\\\"\",\"result\":\"\"}\n"},
  };
  std::string line = "left from before";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call.Text());
    SimCallLine(c.call, false, line);
    EXPECT_EQ(line, U8(c.text));
    SimCallLine(c.call, true, line);
    EXPECT_EQ(line, U8(c.json));
  }
}

}  // namespace
}  // namespace tamblo
