// The authoring tools' portable part: the spy's statement lines and the
// recorder's packages. Every line and package is checked with the lint and
// run on the simulated desktop, so what an author copies or records is what
// the runner does.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "tools/authoring/recorder.h"
#include "tools/authoring/recording.h"
#include "tools/authoring/statement_lines.h"
#include "tools/lint/check.h"
#include "tools/os/tool_error.h"
#include "script/key_names.h"
#include "script/script_package.h"
#include "script/statement_forms.h"
#include "sim_fixture.h"

namespace tamblo {
namespace {

// Errors and warnings of the lint for a package text (code page 936).
std::vector<std::string> Complaints(const std::string& text) {
  ScriptPackage pkg;
  pkg.SetText(BuildPackageTrailer(text));
  std::vector<std::string> out;
  for (const Finding& f : CheckPackage(pkg)) {
    if (f.level != Level::Info) out.push_back(f.code + "@" + std::to_string(f.line + 1) + " " + f.message);
  }
  return out;
}

std::string ScriptAround(const std::string& lines) {
  return "[CTRL+F5]<CTRL+F6>\r\n主\r\n// 首行\r\n" + lines + "\r\n结束\r\n";
}

TEST(StatementLines, ExactTextAndCleanCheck) {
  struct Case {
    const char* what;
    StatementLine line;
    const char* expected;
  } cases[] = {
      {"move", MoveToLine(812, 455), "鼠标移至[X812Y455]"},
      {"move, negative (a screen left of the main one)", MoveToLine(-1280, 5), "鼠标移至[X-1280Y5]"},
      {"colour: blue first", PointColourLine(640, 300, 0x2A5F7B), "当<符合条件>点坐标(X640Y300){2A5F7B}停止脚本运行"},
      {"colour: pure red, padded", PointColourLine(0, 0, 0x0000FF), "当<符合条件>点坐标(X0Y0){0000FF}停止脚本运行"},
      {"window", WindowLine("(未命名) - 记事本"), "标题窗口[(未命名) - 记事本]显示"},
      {"window title with brackets", WindowLine("a]b[c"), "标题窗口[a]b[c]显示"},
      {"window title with only a caret", WindowLine("x^y"), "标题窗口[x^y]显示"},
      {"window and relative point", WindowPointLines("记事本", 15, 40), "定位窗口[记事本]\r\n鼠标偏移[X15Y40]"},
      {"rectangle, corners in order", RangeLine(100, 200, 300, 400), "范围(H100I200J300K400)"},
      {"rectangle, corners the other way", RangeLine(300, 400, 100, 200), "范围(H100I200J300K400)"},
      {"rectangle of one point", RangeLine(7, 8, 7, 8), "范围(H7I8J7K8)"},
      {"rectangle partly beyond 1999", RangeLine(1900, 10, 2500, 20), "范围(H1900I10J2500K20)"},
      {"window exists", WindowExistsLine("(未命名) - 记事本"),
       "当<符合条件>存在窗口标题((未命名) - 记事本)停止脚本运行"},
      {"window exists, angle bracket opening only", WindowExistsLine("a<b"),
       "当<符合条件>存在窗口标题(a<b)停止脚本运行"},
      {"process exists", ProcessExistsLine("notepad.exe"), "当<符合条件>存在进程(notepad.exe)停止脚本运行"},
      {"kill process", KillProcessLine("notepad.exe"), "结束进程[notepad.exe]"},
      {"colour in a rectangle", RangeColourLine(300, 400, 100, 200, 0x2A5F7B),
       "当<符合条件>范围(H100I200J300K400){2A5F7B}移至颜色出现的点"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(c.line.ok) << c.line.text;
    EXPECT_EQ(c.line.text, c.expected);
    EXPECT_EQ(Complaints(ScriptAround(c.line.text)), std::vector<std::string>{});
  }
}

// Titles as the system holds them (UTF-8 from the wide title) become code
// page 936, or no line when a character has no form there.
TEST(StatementLines, NamesInCodePage936) {
  const StatementLine plain = ScriptName(reinterpret_cast<const char*>(u8"(未命名) - 记事本"));
  ASSERT_TRUE(plain.ok) << plain.text;
  EXPECT_EQ(plain.text, "(未命名) - 记事本");
  struct Case {
    const char* what;
    const char8_t* utf8;
    const char* names;  // the code point the reason names
  } refused[] = {
      {"emoji", u8"下载完成 \U0001F600 - 浏览器", "U+1F600"},
      {"Korean", u8"\uD55C\uAE00 - 메모장", "U+D55C"},
      {"a character late in the title", u8"abc\u0E01", "U+0E01"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    const StatementLine line = ScriptName(reinterpret_cast<const char*>(c.utf8));
    EXPECT_FALSE(line.ok);
    EXPECT_NE(line.text.find(c.names), std::string::npos) << line.text;
  }
}

// A title of `bytes` bytes of two-byte characters (one ASCII byte first when odd).
std::string TitleOfBytes(size_t bytes) {
  std::string t(bytes % 2, 'a');
  while (t.size() < bytes) t += "题";
  return t;
}

TEST(StatementLines, RefusedWhereTheRunnerWouldReadSomethingElse) {
  const std::string longTitle = TitleOfBytes(634), lineLong = TitleOfBytes(kMaxLineBytes);
  struct Case {
    const char* what;
    StatementLine line;
    const char* reason;  // a part of the reason the spy shows
  } cases[] = {
      {"unreadable pixel", PointColourLine(5000, 5, 0xFFFFFFFF), "读不出颜色"},
      {"unreadable pixel in a rectangle", RangeColourLine(1, 2, 3, 4, 0xFFFFFFFF), "读不出颜色"},
      {"empty title", WindowLine(""), "空的"},
      {"blank title", WindowLine("  "), "空的"},
      {"empty process name", KillProcessLine(""), "空的"},
      {"title with a line break", WindowLine("a\nb"), "换行"},
      {"relative point, empty title", WindowPointLines("", 1, 2), "空的"},
      {"title with ^ and ■ (read as a label)", WindowLine("a^b■"), "标签"},
      {"window exists, ^ and ■", WindowExistsLine("x■y^z"), "标签"},
      {"relative point, ^ and ■", WindowPointLines("a^b■", 1, 2), "标签"},
      {"process exists, ^ and ■", ProcessExistsLine("a^b■.exe"), "标签"},
      {"kill process, ^ and ■", KillProcessLine("a^b■.exe"), "标签"},
      {"window exists, \">\" moves the condition's end", WindowExistsLine("a>b"), "尖括号"},
      {"process exists, \">\" moves the condition's end", ProcessExistsLine("a>b.exe"), "尖括号"},
      {"window exists, 634-byte title", WindowExistsLine(longTitle), "前 254 字节"},
      {"window exists, 255-byte title", WindowExistsLine(TitleOfBytes(255)), "前 254 字节"},
      {"window, line over the runner's line length", WindowLine(lineLong), "只读每行的前 4096 字节"},
      {"relative point, line over the runner's line length", WindowPointLines(lineLong, 1, 2), "4096"},
      {"rectangle right of 1999", RangeLine(2000, 0, 2100, 10), "没有点"},
      {"rectangle above 0", RangeLine(0, -50, 10, -1), "没有点"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(c.line.ok);
    EXPECT_NE(c.line.text.find(c.reason), std::string::npos) << c.line.text;
  }
  // Just inside the limits, the lines are made.
  EXPECT_TRUE(WindowExistsLine(TitleOfBytes(254)).ok);
  EXPECT_TRUE(WindowLine(longTitle).ok);
  EXPECT_TRUE(WindowLine(TitleOfBytes(kMaxLineBytes - 14)).ok);
}

class StatementLinesRun : public SimRunTest {};

// The lines do on the simulated desktop what the spy promises.
TEST_F(StatementLinesRun, LinesDoWhatTheySay) {
  desk.FillScreen({600, 280, 700, 320}, 0x2A5F7B);
  const WindowHandle w = desk.AddWindow("(未命名) - 记事本", {100, 50, 500, 400});
  ASSERT_TRUE(Run({"首", MoveToLine(812, 455).text, "结束"}));
  EXPECT_EQ(desk.CallsTo("SetCursorPos").back(), "SetCursorPos(812, 455)");

  // The colour condition holds on the painted pixel: the run stops before the mark.
  ASSERT_TRUE(Run({"首", PointColourLine(640, 300, 0x2A5F7B).text, Mark(1), "结束"}));
  ASSERT_TRUE(Run({"首", PointColourLine(640, 300, 0x2A5F7C).text, Mark(2), "结束"}));
  EXPECT_EQ(RunMarks(), (std::vector<int>{812, 2}));

  desk.ClearLog();
  ASSERT_TRUE(Run({"首", "标题窗口[(未命名) - 记事本]隐藏", WindowLine("(未命名) - 记事本").text, "结束"}));
  EXPECT_TRUE(desk.Window(w)->visible);

  desk.ClearLog();
  const std::string pair = WindowPointLines("(未命名) - 记事本", 15, 40).text;
  ASSERT_TRUE(Run({"首", pair.substr(0, pair.find("\r\n")), pair.substr(pair.find("\r\n") + 2), "结束"}));
  EXPECT_EQ(desk.CallsTo("SetCursorPos").back(), "SetCursorPos(115, 90)");

  // A 634-byte title: the whole title is compared, and the window is found.
  const std::string longTitle = TitleOfBytes(634);
  desk.AddWindow(longTitle, {300, 200, 900, 700});
  desk.ClearLog();
  const std::string longPair = WindowPointLines(longTitle, 7, 9).text;
  ASSERT_TRUE(
      Run({"首", longPair.substr(0, longPair.find("\r\n")), longPair.substr(longPair.find("\r\n") + 2), "结束"}));
  EXPECT_EQ(desk.CallsTo("SetCursorPos").back(), "SetCursorPos(307, 209)");

  // The window and process conditions hold while there is one; the kill ends it.
  desk.AddProcess("notepad.exe");
  desk.ClearLog();
  ASSERT_TRUE(Run({"首", WindowExistsLine("(未命名) - 记事本").text, Mark(3), "结束"}));
  ASSERT_TRUE(Run({"首", WindowExistsLine("(未命名) - 写字板").text, Mark(4), "结束"}));
  ASSERT_TRUE(Run({"首", ProcessExistsLine("notepad.exe").text, Mark(5), "结束"}));
  ASSERT_TRUE(Run({"首", KillProcessLine("notepad.exe").text, ProcessExistsLine("notepad.exe").text, Mark(6), "结束"}));
  EXPECT_EQ(RunMarks(), (std::vector<int>{4, 6}));

  // The colour in a rectangle: the cursor to its first point there.
  desk.ClearLog();
  ASSERT_TRUE(Run({"首", RangeColourLine(700, 330, 550, 250, 0x2A5F7B).text, "结束"}));
  EXPECT_EQ(desk.CallsTo("SetCursorPos").back(), "SetCursorPos(600, 280)");

  for (int i = 0; i < 20; ++i) {
    desk.ClearLog();
    ASSERT_TRUE(Run({"首", RangeLine(300, 400, 310, 405).text, "结束"}));
    int x = -1, y = -1;
    sscanf(desk.CallsTo("SetCursorPos").back().c_str(), "SetCursorPos(%d, %d)", &x, &y);
    EXPECT_TRUE(x >= 300 && x <= 310 && y >= 400 && y <= 405) << x << "," << y;
  }
}

// Each line the spy copies is run by the form it was made for, and by no
// other: a keyword that an earlier form's test also passed for, or a line
// the dispatcher does not recognise, would run something else or nothing.
TEST_F(StatementLinesRun, EachLineReachesTheFormItWasMadeFor) {
  std::vector<FormId> trace;
  ctx.formTrace = {[](void* self, FormId id) { static_cast<std::vector<FormId>*>(self)->push_back(id); }, &trace};
  desk.FillScreen({600, 280, 700, 320}, 0x2A5F7B);
  desk.AddWindow("记事本", {100, 50, 500, 400});
  const std::string pair = WindowPointLines("记事本", 15, 40).text;
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    std::vector<FormId> forms;
  } cases[] = {
      {"move", {MoveToLine(812, 455).text}, {FormId::MoveCursor}},
      {"colour that holds", {PointColourLine(640, 300, 0x2A5F7B).text}, {FormId::Condition}},
      {"colour that does not", {PointColourLine(640, 300, 0x000000).text}, {FormId::Condition}},
      {"window", {WindowLine("记事本").text}, {FormId::TitleWindow}},
      {"window and relative point",
       {pair.substr(0, pair.find("\r\n")), pair.substr(pair.find("\r\n") + 2)},
       {FormId::LocateWindow, FormId::OffsetCursor}},
      {"rectangle", {RangeLine(100, 200, 300, 400).text}, {FormId::Range}},
      {"window exists", {WindowExistsLine("记事本").text}, {FormId::Condition}},
      {"process exists", {ProcessExistsLine("notepad.exe").text}, {FormId::Condition}},
      {"kill process", {KillProcessLine("notepad.exe").text}, {FormId::KillProcess}},
      {"colour in a rectangle", {RangeColourLine(100, 200, 300, 400, 0x2A5F7B).text}, {FormId::Condition}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> lines = {"首"};
    lines.insert(lines.end(), c.lines.begin(), c.lines.end());
    lines.push_back("结束");
    trace.clear();
    ASSERT_TRUE(Run(lines));
    EXPECT_EQ(trace, c.forms);
  }
}

TEST(KeyNames, EveryNameReadsBackAsItsCode) {
  // The hook's left and right Shift, Ctrl and Alt are the runner's SHIFT, CONTROL and MENU.
  const std::map<uint32_t, int32_t> sided = {{0xA0, 16}, {0xA1, 16}, {0xA2, 17}, {0xA3, 17}, {0xA4, 18}, {0xA5, 18}};
  for (uint32_t vk = 0; vk < 256; ++vk) {
    const std::string name = KeyNameOfVk(vk);
    if (name.empty()) continue;
    SCOPED_TRACE(name);
    EXPECT_EQ(KeyNameToVk(name), sided.count(vk) ? sided.at(vk) : static_cast<int32_t>(vk));
  }
  struct Case {
    uint32_t vk;
    const char* name;
  } cases[] = {
      {'A', "A"},     {'7', "7"},      {0x60, "0s"},      {13, "RETURN"},    {0x70, "F1"},
      {0x7B, "F12"},  {0xA0, "SHIFT"}, {0xA1, "SHIFT"},   {0xA2, "CONTROL"}, {0xA3, "CONTROL"},
      {0xA4, "MENU"}, {0xA5, "MENU"},  {109, "SUBTRACT"}, {0xBA, ";"},       {0xDC, "\\"},
      {0x26, "UPK"},  {0x7C, ""},      {44, ""},          {145, ""},         {0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vk);
    EXPECT_EQ(KeyNameOfVk(c.vk), c.name);
  }
  // Every code the runner can send from a name has a name here.
  for (const char* name :
       {"TAB", "CAPITAL", "SPACE", "LWIN",  "RWIN",    "APPS", "BACK", "ESCAPE", "DELETE", "INSERT", "HOME",
        "END", "NEXT",    "PRIOR", "PAUSE", "NumLock", "`",    "'",    "9s",     "加s",    ".s"}) {
    SCOPED_TRACE(name);
    const std::string back = KeyNameOfVk(static_cast<uint32_t>(KeyNameToVk(name)));
    EXPECT_EQ(KeyNameToVk(back), KeyNameToVk(name));
  }
}

// ---- the recorder ----

using Kind = InputEvent::Kind;

InputEvent Button(Kind kind, int button, int32_t x, int32_t y, uint32_t at) {
  InputEvent e;
  e.kind = kind;
  e.button = button;
  e.x = x;
  e.y = y;
  e.timeMs = at;
  return e;
}
InputEvent Key(Kind kind, uint32_t vk, uint32_t at) {
  InputEvent e;
  e.kind = kind;
  e.vk = vk;
  e.timeMs = at;
  return e;
}

RecordingOptions Options() {
  RecordingOptions o;
  o.sectionName = "录制";
  o.note = "测试";
  return o;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    out.push_back(text.substr(start, end - start));
  EXPECT_EQ(start, text.size()) << "the text ends with CR LF";
  return out;
}

TEST(Recording, PackageLayout) {
  const std::vector<InputEvent> events = {
      Button(Kind::ButtonDown, InputEvent::kLeft, 200, 150, 10000),
      Button(Kind::ButtonUp, InputEvent::kLeft, 200, 150, 10020),  // at once: one click
      Key(Kind::KeyDown, 'A', 10734),                              // 734 ms later: 730
      Key(Kind::KeyUp, 'A', 10760),
      Key(Kind::KeyDown, 0xA0, 11000),  // left Shift
      Key(Kind::KeyDown, 'B', 11030),   // 30 ms: merged into the next delay
      Key(Kind::KeyUp, 'B', 11100),     // 70 ms after B: not one click
      Key(Kind::KeyUp, 0xA1, 11120),    // right Shift: the same SHIFT
      Button(Kind::ButtonDown, InputEvent::kRight, 400, 300, 12000),
      Button(Kind::ButtonUp, InputEvent::kRight, 410, 300, 12400),  // released elsewhere
  };
  const RecordedPackage p = BuildRecordedPackage(events, Options());
  EXPECT_EQ(Lines(p.text), (std::vector<std::string>{
                               "[CTRL+F5]<CTRL+F6>",
                               "录制",
                               "// 测试",
                               "鼠标移至[X200Y150]",
                               "延时[500]毫秒",
                               "单击鼠标左键",
                               "延时[730]毫秒",
                               "键盘[A]单击",
                               "延时[270]毫秒",
                               "键盘[SHIFT]按下",
                               "键盘[B]按下",
                               "延时[100]毫秒",
                               "键盘[B]弹起",
                               "键盘[SHIFT]弹起",
                               "鼠标移至[X400Y300]",
                               "延时[900]毫秒",
                               "按下鼠标右键",
                               "鼠标移至[X410Y300]",
                               "延时[400]毫秒",
                               "弹起鼠标右键",
                               "结束",
                           }));
  EXPECT_TRUE(p.leftOut.empty());
  EXPECT_EQ(Complaints(p.text), std::vector<std::string>{});
}

TEST(Recording, LeftOutAndDropped) {
  const std::vector<InputEvent> events = {
      Key(Kind::KeyUp, 0xA2, 0),  // the Ctrl of the hotkey that started the recording
      Key(Kind::KeyUp, 'R', 5),
      Button(Kind::ButtonUp, InputEvent::kLeft, 1, 1, 8),  // a button held before the start
      Button(Kind::ButtonDown, InputEvent::kMiddle, 5, 5, 100),
      Button(Kind::ButtonUp, InputEvent::kMiddle, 5, 5, 150),
      Button(Kind::ButtonDown, InputEvent::kSide, 5, 5, 160),
      Key(Kind::KeyDown, 124, 200),  // F13: no key name
      Key(Kind::KeyUp, 124, 210),
      Key(Kind::KeyDown, 44, 220),  // PrintScreen
      [] {
        InputEvent w;
        w.kind = Kind::Wheel;
        w.timeMs = 230;
        return w;
      }(),
      Key(Kind::KeyDown, 'Q', 300),  // still down at the end
  };
  const RecordedPackage p = BuildRecordedPackage(events, Options());
  const std::vector<std::string> lines = Lines(p.text);
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 3, lines.end()),
            (std::vector<std::string>{
                "延时[500]毫秒",
                "键盘[Q]按下",
                "// 未录下（运行器没有对应的语句或键名）：鼠标中键：2 次",
                "// 未录下（运行器没有对应的语句或键名）：鼠标侧键：1 次",
                "// 未录下（运行器没有对应的语句或键名）：按键 F13（虚拟键码 124）：2 次",
                "// 未录下（运行器没有对应的语句或键名）：按键 PrintScreen（虚拟键码 44）：1 次",
                "// 未录下（运行器没有对应的语句或键名）：鼠标滚轮：1 次",
                "// 录制结束时仍按着的键：在这里松开",
                "键盘[Q]弹起",
                "结束",
            }));
  EXPECT_EQ(p.leftOut.size(), 5u);
  // The dropped and left-out events before Q make no pause: the playback starts with Q.
  EXPECT_EQ(Complaints(p.text), std::vector<std::string>{});
}

TEST(Recording, EmptyRecordingStillChecksClean) {
  const RecordedPackage p = BuildRecordedPackage({}, Options());
  EXPECT_EQ(Lines(p.text),
            (std::vector<std::string>{"[CTRL+F5]<CTRL+F6>", "录制", "// 测试", "延时[500]毫秒", "结束"}));
  EXPECT_EQ(Complaints(p.text), std::vector<std::string>{});
}

TEST(Recording, StopHotkeyIsNotRecorded) {
  Hotkey stop;
  ASSERT_TRUE(ParseHotkey("CTRL+F11", stop));
  EXPECT_EQ(stop.modifiers, 2u);
  EXPECT_EQ(stop.vk, 122u);
  RecordingSession session(stop);
  EXPECT_TRUE(session.Add(Key(Kind::KeyDown, 0xA2, 0)));  // Ctrl+C, recorded
  EXPECT_TRUE(session.Add(Key(Kind::KeyDown, 'C', 10)));
  EXPECT_TRUE(session.Add(Key(Kind::KeyUp, 'C', 20)));
  EXPECT_TRUE(session.Add(Key(Kind::KeyUp, 0xA2, 30)));
  EXPECT_TRUE(session.Add(Key(Kind::KeyDown, 122, 40)));  // F11 alone is no stop
  EXPECT_TRUE(session.Add(Key(Kind::KeyUp, 122, 50)));
  EXPECT_TRUE(session.Add(Key(Kind::KeyDown, 0xA0, 60)));  // Shift+Ctrl+F11 is no stop either
  EXPECT_TRUE(session.Add(Key(Kind::KeyDown, 0xA3, 70)));
  EXPECT_TRUE(session.Add(Key(Kind::KeyDown, 122, 80)));
  EXPECT_TRUE(session.Add(Key(Kind::KeyUp, 122, 90)));
  EXPECT_TRUE(session.Add(Key(Kind::KeyUp, 0xA0, 100)));
  EXPECT_EQ(session.Events().size(), 11u);
  EXPECT_FALSE(session.Add(Key(Kind::KeyDown, 122, 110)));  // right Ctrl still down: the stop
  EXPECT_TRUE(session.Stopped());
  EXPECT_FALSE(session.Add(Key(Kind::KeyUp, 122, 120)));
  // The stop came after a Shift release: nothing before it belongs to the hotkey.
  EXPECT_EQ(session.Events().size(), 11u);

  RecordingSession plain(stop);
  EXPECT_TRUE(plain.Add(Key(Kind::KeyDown, 'X', 0)));
  EXPECT_TRUE(plain.Add(Key(Kind::KeyUp, 'X', 5)));
  EXPECT_TRUE(plain.Add(Key(Kind::KeyDown, 0xA2, 10)));
  EXPECT_FALSE(plain.Add(Key(Kind::KeyDown, 122, 20)));
  ASSERT_EQ(plain.Events().size(), 2u);  // the Ctrl of the stop hotkey is gone
  EXPECT_EQ(plain.Events().back().vk, static_cast<uint32_t>('X'));
}

TEST(Recording, HotkeysAndNames) {
  struct Case {
    const char* text;
    bool start;
    bool ok;
  } cases[] = {
      {"CTRL+F5", true, true}, {"F10", false, true},     {"SHIFT+A", true, true},  {"无", false, true},
      {"自启动", true, true},  {"自启动", false, false}, {"ctrl+F5", true, false}, {"CTRL+SHIFT+F5", true, false},
      {"ALT+P", true, false},  {"CTRL+", true, false},   {"", false, false},       {"anykey", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(HotkeyProblem(c.text, c.start).empty(), c.ok);
  }
  EXPECT_EQ(SectionNameOfFile("C:\\录制\\点击测试.txt"), "点击测试");
  EXPECT_EQ(SectionNameOfFile("/tmp/a.b.txt"), "a.b");
  EXPECT_EQ(SectionNameOfFile("plain"), "plain");
  EXPECT_EQ(SectionNameOfFile("dir/ x.txt"), "");
  EXPECT_EQ(SectionNameOfFile("结束.txt"), "");
  EXPECT_EQ(SectionNameOfFile("dir/"), "");
  // 乗 (81 5C) ends in a backslash byte that is no separator.
  EXPECT_EQ(SectionNameOfFile("d\\\x81\x5C.txt"), "\x81\x5C");
}

class RecordingPlayback : public SimRunTest {};

// A recording played on the simulated desktop sends the same buttons at the
// same points and the same keys in the same order, each within the rounding
// (5 ms) plus the merge threshold of its recorded time.
TEST_F(RecordingPlayback, RepeatsTheEvents) {
  const std::vector<InputEvent> events = {
      Button(Kind::ButtonDown, InputEvent::kLeft, 200, 150, 1000),
      Button(Kind::ButtonUp, InputEvent::kLeft, 200, 150, 1003),
      Key(Kind::KeyDown, 0xA0, 1488),
      Key(Kind::KeyDown, 'K', 1523),
      Key(Kind::KeyUp, 'K', 1601),
      Key(Kind::KeyUp, 0xA0, 1617),
      Button(Kind::ButtonDown, InputEvent::kRight, 640, 480, 2904),
      Button(Kind::ButtonUp, InputEvent::kRight, 640, 480, 3311),
      Key(Kind::KeyDown, 13, 5007),
      Key(Kind::KeyUp, 13, 5012),
  };
  RecordingOptions options = Options();
  const RecordedPackage recorded = BuildRecordedPackage(events, options);
  pkg.SetText(BuildPackageTrailer(recorded.text));
  const std::optional<ScriptSection> main = pkg.ExtractSection(pkg.PackageName());
  ASSERT_TRUE(main);
  desk.ClearLog();
  ASSERT_TRUE(RunList(*main));

  struct Played {
    std::string what;
    uint64_t at;
  };
  std::vector<Played> played;
  int32_t cx = -1, cy = -1;
  for (const SimCall& call : desk.Log()) {
    unsigned a = 0, b = 0, c = 0;
    if (call.name == "SetCursorPos") {
      sscanf(call.args.c_str(), "%d, %d", &cx, &cy);
    } else if (call.name == "mouse_event") {
      sscanf(call.args.c_str(), "%u", &a);
      played.push_back({"mouse " + std::to_string(a) + " " + std::to_string(cx) + "," + std::to_string(cy), call.time});
    } else if (call.name == "keybd_event") {
      sscanf(call.args.c_str(), "%u, %u, %u", &a, &b, &c);
      played.push_back({"key " + std::to_string(a) + (c ? " up" : " down"), call.time});
    }
  }
  const std::vector<std::pair<std::string, uint32_t>> expected = {
      {"mouse 2 200,150", 1000}, {"mouse 4 200,150", 1003}, {"key 16 down", 1488},     {"key 75 down", 1523},
      {"key 75 up", 1601},       {"key 16 up", 1617},       {"mouse 8 640,480", 2904}, {"mouse 16 640,480", 3311},
      {"key 13 down", 5007},     {"key 13 up", 5012},
  };
  ASSERT_EQ(played.size(), expected.size());
  // Times from the first event; the lead-in comes before it.
  const uint64_t origin = played[0].at;
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].first);
    EXPECT_EQ(played[i].what, expected[i].first);
    const int64_t recordedAt = expected[i].second - 1000;
    const int64_t playedAt = static_cast<int64_t>(played[i].at - origin);
    EXPECT_LE(std::abs(playedAt - recordedAt), 5 + static_cast<int64_t>(options.minPauseMs))
        << "played at " << playedAt << " ms, recorded at " << recordedAt << " ms";
  }
}

InputEvent OnWindow(InputEvent e, const std::string& title, int32_t left, int32_t top) {
  e.windowTitle = title;
  e.windowLeft = left;
  e.windowTop = top;
  return e;
}
InputEvent Move(int32_t x, int32_t y, uint32_t at) { return Button(Kind::Move, 0, x, y, at); }

// "Hello World" typed with Shift, as a hook sees it.
std::vector<InputEvent> TypedHelloWorld(uint32_t at) {
  std::vector<InputEvent> out;
  auto tap = [&](uint32_t vk) {
    out.push_back(Key(Kind::KeyDown, vk, at += 60));
    out.push_back(Key(Kind::KeyUp, vk, at += 70));
  };
  for (const char* word : {"Hello", " World"}) {
    for (const char* c = word; *c; ++c) {
      const bool upper = *c >= 'A' && *c <= 'Z';
      if (upper) out.push_back(Key(Kind::KeyDown, 0xA0, at += 40));
      tap(*c == ' ' ? 0x20 : static_cast<uint32_t>(upper ? *c : *c - 'a' + 'A'));
      if (upper) out.push_back(Key(Kind::KeyUp, 0xA0, at += 40));
    }
  }
  return out;
}

// The statement lines of a package, its delays left out.
std::vector<std::string> StatementsWithoutDelays(const std::string& text) {
  std::vector<std::string> out;
  const std::vector<std::string> lines = Lines(text);
  for (size_t i = 3; i + 1 < lines.size(); ++i) {
    if (lines[i].rfind("延时[", 0) != 0 || lines[i].find('^') != std::string::npos) out.push_back(lines[i]);
  }
  return out;
}

// Presses on a window are written relative to it, after a wait for it; a
// drag keeps its path as offsets from the press; a press on no window the
// runner can find stays a screen point.
TEST(Recording, ClicksRelativeToTheirWindow) {
  const std::vector<InputEvent> events = {
      OnWindow(Button(Kind::ButtonDown, InputEvent::kLeft, 250, 180, 1000), "记事本", 200, 150),
      Button(Kind::ButtonUp, InputEvent::kLeft, 250, 180, 1010),
      // 1.1 s later: the window is found again (no second wait).
      OnWindow(Button(Kind::ButtonDown, InputEvent::kLeft, 300, 160, 2100), "记事本", 200, 150),
      Move(300, 160, 2120),  // no movement: no point
      Move(310, 165, 2140),
      Move(320, 170, 2160),
      Move(330, 175, 2180),
      Move(340, 180, 2200),
      Button(Kind::ButtonUp, InputEvent::kLeft, 340, 180, 2300),
      Button(Kind::ButtonDown, InputEvent::kRight, 900, 700, 2500),  // the desktop: no window
      Button(Kind::ButtonUp, InputEvent::kRight, 900, 700, 2510),
      OnWindow(Button(Kind::ButtonDown, InputEvent::kLeft, 260, 190, 3000), "记事本", 200, 150),
      Button(Kind::ButtonUp, InputEvent::kLeft, 260, 190, 3010),
      // A double click: the second press an offset from the first, 100 ms after it.
      OnWindow(Button(Kind::ButtonDown, InputEvent::kLeft, 262, 190, 3100), "记事本", 200, 150),
      Button(Kind::ButtonUp, InputEvent::kLeft, 262, 190, 3110),
  };
  RecordingOptions options = Options();
  options.dragSteps = 2;
  const RecordedPackage p = BuildRecordedPackage(events, options);
  EXPECT_EQ(StatementsWithoutDelays(p.text), (std::vector<std::string>{
                                                 "延时[100]毫秒^等窗口1■",
                                                 "当<不符合条件>存在窗口标题(记事本)跳到标签[等窗口1]",
                                                 "定位窗口[记事本]",
                                                 "鼠标偏移[X50Y30]",
                                                 "单击鼠标左键",
                                                 "定位窗口[记事本]",
                                                 "鼠标偏移[X100Y10]",
                                                 "按下鼠标左键",
                                                 "鼠标偏移[X20Y10]",  // two of the four points
                                                 "鼠标偏移[X20Y10]",
                                                 "弹起鼠标左键",
                                                 "鼠标移至[X900Y700]",
                                                 "单击鼠标右键",
                                                 "延时[100]毫秒^等窗口2■",  // back on the window: waited for again
                                                 "当<不符合条件>存在窗口标题(记事本)跳到标签[等窗口2]",
                                                 "定位窗口[记事本]",
                                                 "鼠标偏移[X60Y40]",
                                                 "单击鼠标左键",
                                                 "鼠标偏移[X2Y0]",
                                                 "单击鼠标左键",
                                             }));
  const std::vector<std::string> lines = Lines(p.text);
  EXPECT_EQ(std::vector<std::string>(lines.end() - 4, lines.end()),
            (std::vector<std::string>{"鼠标偏移[X2Y0]", "延时[100]毫秒", "单击鼠标左键", "结束"}));
  EXPECT_EQ(Complaints(p.text), std::vector<std::string>{});

  // Without window-relative points, and with no drag points, the old form.
  options.windowRelative = false;
  options.dragSteps = 0;
  EXPECT_EQ(StatementsWithoutDelays(BuildRecordedPackage(events, options).text),
            (std::vector<std::string>{"鼠标移至[X250Y180]", "单击鼠标左键", "鼠标移至[X300Y160]", "按下鼠标左键",
                                      "鼠标移至[X340Y180]", "弹起鼠标左键", "鼠标移至[X900Y700]", "单击鼠标右键",
                                      "鼠标移至[X260Y190]", "单击鼠标左键", "鼠标移至[X262Y190]", "单击鼠标左键"}));

  // A title the runner cannot wait for (over its 254 bytes) keeps screen points.
  std::string longTitle(300, 'a');
  const RecordedPackage absolute =
      BuildRecordedPackage({OnWindow(Button(Kind::ButtonDown, InputEvent::kLeft, 250, 180, 1000), longTitle, 200, 150),
                            Button(Kind::ButtonUp, InputEvent::kLeft, 250, 180, 1010)},
                           Options());
  EXPECT_EQ(StatementsWithoutDelays(absolute.text), (std::vector<std::string>{"鼠标移至[X250Y180]", "单击鼠标左键"}));
}

TEST(Recording, TypedTextAndPauses) {
  std::vector<InputEvent> events = TypedHelloWorld(1000);
  const RecordedPackage keys = BuildRecordedPackage(events, Options());
  RecordingOptions options = Options();
  options.text = true;
  const RecordedPackage text = BuildRecordedPackage(events, options);
  EXPECT_EQ(StatementsWithoutDelays(text.text), std::vector<std::string>{"输入文字[Hello World]"});
  EXPECT_EQ(text.statements, 1);  // the text and nothing else after the lead-in
  EXPECT_GT(keys.statements, 30);
  EXPECT_EQ(Complaints(text.text), std::vector<std::string>{});

  // Keys that type nothing, or with Ctrl held, stay keys; a lone character too.
  const std::vector<InputEvent> mixed = {
      Key(Kind::KeyDown, 0xA2, 100),  Key(Kind::KeyDown, 'C', 110),   Key(Kind::KeyUp, 'C', 120),
      Key(Kind::KeyUp, 0xA2, 130),    Key(Kind::KeyDown, 'X', 400),   Key(Kind::KeyUp, 'X', 410),
      Key(Kind::KeyDown, 13, 700),    Key(Kind::KeyUp, 13, 710),      Key(Kind::KeyDown, 'O', 900),
      Key(Kind::KeyUp, 'O', 910),     Key(Kind::KeyDown, 0xBE, 1000), Key(Kind::KeyUp, 0xBE, 1010),
      Key(Kind::KeyDown, 0xA0, 1100), Key(Kind::KeyDown, '1', 1110),  Key(Kind::KeyUp, '1', 1120),
      Key(Kind::KeyUp, 0xA0, 1130),
  };
  EXPECT_EQ(StatementsWithoutDelays(BuildRecordedPackage(mixed, options).text),
            (std::vector<std::string>{"键盘[CONTROL]按下", "键盘[C]单击", "键盘[CONTROL]弹起", "键盘[X]单击",
                                      "键盘[RETURN]单击", "输入文字[o.!]"}));

  // Twice the speed halves each delay; the longest pause is cut.
  const std::vector<InputEvent> paused = {Key(Kind::KeyDown, 'A', 0),    Key(Kind::KeyUp, 'A', 10),
                                          Key(Kind::KeyDown, 'B', 800),  Key(Kind::KeyUp, 'B', 810),
                                          Key(Kind::KeyDown, 'C', 5800), Key(Kind::KeyUp, 'C', 5810)};
  auto delays = [&](RecordingOptions o) {
    std::vector<std::string> out;
    for (const std::string& l : Lines(BuildRecordedPackage(paused, o).text))
      if (l.rfind("延时[", 0) == 0) out.push_back(l);
    return out;
  };
  EXPECT_EQ(delays(Options()), (std::vector<std::string>{"延时[500]毫秒", "延时[800]毫秒", "延时[5000]毫秒"}));
  RecordingOptions fast = Options();
  fast.speedPercent = 200;
  fast.maxPauseMs = 1000;
  EXPECT_EQ(delays(fast), (std::vector<std::string>{"延时[500]毫秒", "延时[400]毫秒", "延时[1000]毫秒"}));
}

// Played back on the simulated desktop after the window has moved, the
// clicks and the drag land on the moved window; the text arrives through
// the clipboard.
TEST_F(RecordingPlayback, FollowsAMovedWindow) {
  std::vector<InputEvent> events = {
      OnWindow(Button(Kind::ButtonDown, InputEvent::kLeft, 250, 180, 1000), "记事本", 200, 150),
      Button(Kind::ButtonUp, InputEvent::kLeft, 250, 180, 1010),
      OnWindow(Button(Kind::ButtonDown, InputEvent::kLeft, 300, 160, 1500), "记事本", 200, 150),
      Move(320, 170, 1560),
      Move(340, 180, 1600),
      Button(Kind::ButtonUp, InputEvent::kLeft, 340, 180, 1700),
  };
  for (const InputEvent& e : TypedHelloWorld(2000)) events.push_back(e);
  RecordingOptions options = Options();
  options.text = true;
  pkg.SetText(BuildPackageTrailer(BuildRecordedPackage(events, options).text));
  const std::optional<ScriptSection> main = pkg.ExtractSection(pkg.PackageName());
  ASSERT_TRUE(main);
  desk.AddWindow("记事本", {600, 400, 1000, 700});
  desk.ClearLog();
  ASSERT_TRUE(RunList(*main));
  std::vector<std::string> pressedAt;
  std::string cursor;
  for (const SimCall& call : desk.Log()) {
    if (call.name == "SetCursorPos") cursor = call.args;
    if (call.name == "mouse_event") pressedAt.push_back(cursor);
  }
  EXPECT_EQ(pressedAt, (std::vector<std::string>{"650, 430", "650, 430", "700, 410", "740, 430"}));
  EXPECT_EQ(desk.ClipboardText(), "Hello World");
}

// `tamblo record` refuses bad options before it records anything, and never
// overwrites a file unless told to. (Natively there is no desktop to record:
// it says so and writes nothing.)
TEST(RecordCommand, OptionsAndOutput) {
  char dirTemplate[] = "/tmp/tamblo-record-XXXXXX";
  ASSERT_NE(mkdtemp(dirTemplate), nullptr);
  const std::string dir = dirTemplate;
  auto tool = [&](const std::string& args, std::string& out) {
    FILE* p = popen(("cd '" + dir + "' && '" TAMBLO_TOOL_PATH "' record " + args + " 2>&1").c_str(), "r");
    out.clear();
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
    return WEXITSTATUS(pclose(p));
  };
  { std::ofstream(dir + "/kept.txt") << "mine"; }
  struct Case {
    const char8_t* args;  // UTF-8, as a terminal passes them
    int status;
    const char8_t* says;  // the tool prints UTF-8
  } cases[] = {
      {u8"--help", 0, u8"用法：tamblo record -o FILE"},
      {u8"", 2, u8"缺少 -o FILE"},
      {u8"-o a.txt --until ctrl+F11", 2, u8"不是热键（写成"},
      {u8"-o a.txt --until CTRL+SHIFT+F11", 2, u8"不是热键（写成"},
      {u8"-o a.txt --start ALT+P", 2, u8"紧急停止"},
      {u8"-o a.txt --stop 自启动", 2, u8"不是热键"},
      {u8"-o a.txt --min-pause 5", 2, u8"10 到 60000 之间"},
      {u8"-o a.txt --min-pause 5x", 2, u8"10 到 60000 之间"},
      {u8"-o ' a.txt'", 2, u8"文件名给不出段名"},
      {u8"-o a.txt extra", 2, u8"多余的参数"},
      {u8"-o kept.txt", 1, u8"已经存在；要覆盖它请加 --force"},
      {u8"-o nofolder/x.txt", 1, u8"nofolder：文件夹不存在"},
      {u8"-o kept.txt/x.txt", 1, u8"录制前检查"},
      {u8"-o a.txt --speed 5", 2, u8"--speed 是 10 到 1000 之间的整数"},
      {u8"-o a.txt --drag-steps -1", 2, u8"--drag-steps 是 0 到 1000 之间的整数"},
      {u8"-o a.txt --max-pause 1x", 2, u8"--max-pause 是 10 到 600000 之间的整数"},
      {u8"-o a.txt --screen --text --drag-steps 0 --speed 200 --max-pause 900", 1, u8"录制要在 Windows 桌面上进行"},
      {u8"-o a.txt --start 自启动 --stop 无 --gbk", 1, u8"录制要在 Windows 桌面上进行"},
      {u8"-o kept.txt --force", 1, u8"录制要在 Windows 桌面上进行"},
  };
  for (const Case& c : cases) {
    const std::string args = reinterpret_cast<const char*>(c.args), says = reinterpret_cast<const char*>(c.says);
    SCOPED_TRACE(args);
    std::string out;
    EXPECT_EQ(tool(args, out), c.status) << out;
    EXPECT_NE(out.find(says), std::string::npos) << out;
  }
  EXPECT_NE(access((dir + "/a.txt").c_str(), F_OK), 0);
  EXPECT_NE(access((dir + "/nofolder").c_str(), F_OK), 0);
  std::ifstream kept(dir + "/kept.txt");
  std::stringstream text;
  text << kept.rdbuf();
  EXPECT_EQ(text.str(), "mine");
  EXPECT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0);
}

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A recording whose output cannot be put in place at the end (here a file
// of that name appeared while recording) is kept in a recovery file, and
// the error says where; a second failure takes the next free name.
TEST(RecordCommand, FinalWriteFailureKeepsTheRecording) {
  char dirTemplate[] = "/tmp/tamblo-recover-XXXXXX";
  ASSERT_NE(mkdtemp(dirTemplate), nullptr);
  const std::string dir = dirTemplate, path = dir + "/take.txt";
  const std::vector<InputEvent> events = {Key(Kind::KeyDown, 'K', 100), Key(Kind::KeyUp, 'K', 120)};
  for (int n = 1; n <= 2; ++n) {
    SCOPED_TRACE(n);
    RecordingOutput output(path, true, false);
    { std::ofstream(path) << "someone else's"; }
    const std::string recovery = dir + "/take.recovered" + std::to_string(n) + ".txt";
    try {
      output.Save(events, Options());
      ADD_FAILURE() << "the save did not fail";
    } catch (const ToolError& e) {
      EXPECT_NE(std::string(e.what()).find(recovery), std::string::npos) << e.what();
    }
    const std::string saved = FileText(recovery);
    EXPECT_NE(saved.find("键盘[K]单击"), std::string::npos) << saved;
    EXPECT_EQ(FileText(path), "someone else's");
    EXPECT_EQ(unlink(path.c_str()), 0);
  }
  // Nothing else was left in the folder (no temporary file).
  std::string out;
  FILE* p = popen(("ls '" + dir + "'").c_str(), "r");
  char buffer[512];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
  pclose(p);
  EXPECT_EQ(out, "take.recovered1.txt\ntake.recovered2.txt\n");
  EXPECT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0);
}

}  // namespace
}  // namespace tamblo
