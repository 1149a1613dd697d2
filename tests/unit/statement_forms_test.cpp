// The table of statement forms against the runner: every keyword reaches
// its one handler, and what the lint says of a line is what the simulated
// desktop shows the runner doing with it.
#include "script/statement_forms.h"

#include <algorithm>
#include <optional>
#include <set>

#include "tools/lint/check.h"
#include "sim_fixture.h"

namespace tamblo {
namespace {

// A desktop on which every example of the table finds what it acts on.
class FormRunTest : public SimRunTest {
 protected:
  std::vector<FormId> trace;

  void SetUp() override {
    desk.AddWindow("无标题 - 记事本", {10, 10, 300, 200});
    desk.AddProcess("notepad.exe");
    desk.AddFile("C:\\a.txt");
    desk.AddFile("C:\\说明.txt");
    desk.AddFile("C:\\临时\\旧.txt");
    desk.SetLocalStart(2026, 12, 21, 8, 29, 59);
    desk.ScheduleKeyEvent(50, 0x78, true);  // F9, for 当单击(F9)
    // Jumps and repetitions go round for ever on one line; the budget ends them.
    desk.SetPumpBudget(300, [this] { fields.Running = false; });
    ctx.formTrace = {[](void* self, FormId id) { static_cast<FormRunTest*>(self)->trace.push_back(id); }, this};
  }

  // The calls a line made, without the loop's own (animation, pump, clock).
  std::vector<std::string> EffectCalls() const {
    static const std::set<std::string> kLoop = {"TraySetAnimate", "TraySetAnimateInterval", "ProcessMessages"};
    std::vector<std::string> out;
    for (const SimCall& call : desk.Log()) {
      if (!kLoop.count(call.name)) out.push_back(call.name);
    }
    return out;
  }
};

// The forms whose keyword tests pass for a line, in dispatch order: what the
// trace of one pass over it must show.
std::vector<FormId> PassingForms(Text line) {
  std::vector<FormId> out;
  for (const StatementForm& f : kStatementForms) {
    if (PassesKeywordTest(f, line)) out.push_back(f.id);
  }
  return out;
}

TEST_F(FormRunTest, EveryKeywordReachesItsOneHandler) {
  std::set<FormId> reached;
  for (const StatementForm& form : kStatementForms) {
    SCOPED_TRACE(std::string(form.example));
    ASSERT_TRUE(PassesKeywordTest(form, form.example));
    trace.clear();
    desk.ClearLog();
    Run({"首行", std::string(form.example), "：开始", "结束"});
    // A pass runs, in dispatch order, the handlers of the forms whose test
    // passes, the line's own form first, until one leaves the line (a jump
    // or the end); a line that jumps to itself repeats its passes.
    const std::vector<FormId> pass = PassingForms(form.example);
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(pass.front(), form.id);
    EXPECT_EQ(trace.front(), form.id);
    for (FormId id : trace) EXPECT_NE(std::find(pass.begin(), pass.end(), id), pass.end());
    EXPECT_EQ(std::count(pass.begin(), pass.end(), form.id), 1);
    // Another handler is reached only through a keyword that begins this one
    // (键盘 in 键盘鼠标锁定, 当 in 当单击 and 当时间), which then finds nothing to do.
    for (FormId other : pass) {
      if (other != form.id) {
        EXPECT_TRUE(PrefixTest(form.keyword, FormOf(other).keyword));
      }
    }
    reached.insert(trace.begin(), trace.end());
  }
  EXPECT_EQ(reached.size(), kFormCount);
}

TEST(StatementForms, KeywordsAreDistinctAndIndexedByTheirFirstCharacter) {
  std::set<std::string> keywords;
  for (const StatementForm& form : kStatementForms) {
    SCOPED_TRACE(std::string(form.keyword));
    EXPECT_TRUE(keywords.insert(std::string(form.keyword)).second);
    // The dispatcher's group for the keyword's first character holds it, in table order.
    const std::span<const uint8_t> group = kDispatchIndex.FormsFor(form.keyword);
    EXPECT_EQ(std::count(group.begin(), group.end(), static_cast<uint8_t>(form.id)), 1);
    EXPECT_TRUE(std::is_sorted(group.begin(), group.end()));
    for (uint8_t i : group) EXPECT_EQ(LeadOf(kStatementForms[i].keyword), LeadOf(form.keyword));
  }
  EXPECT_TRUE(kDispatchIndex.FormsFor("中文").empty());
  EXPECT_TRUE(kDispatchIndex.FormsFor("a").empty());
  EXPECT_TRUE(kDispatchIndex.FormsFor("").empty());
}

TEST(StatementForms, HotkeySplitAndRangeRule) {
  struct Case {
    const char* text;
    bool hasPlus;
    const char* modifier;
    const char* key;
  } cases[] = {
      {"CTRL+F5", true, "CTRL", "F5"}, {"F5", false, "", "F5"}, {"自启动", false, "", "自启动"},
      {"A+B+C", true, "A", "B+C"},     {"+F5", true, "", "F5"}, {"CTRL+", true, "CTRL", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const HotkeyText h = SplitHotkeyText(c.text);
    EXPECT_EQ(h.hasPlus, c.hasPlus);
    EXPECT_EQ(h.modifier, c.modifier);
    EXPECT_EQ(h.key, c.key);
  }
  EXPECT_EQ(RangeBound("H300I20J100K40", 0), 100);
  EXPECT_EQ(RangeBound("H300I20J100K40", 1), 20);
  EXPECT_EQ(RangeBound("H300I20J100K40", 2), 300);
  EXPECT_EQ(RangeBound("H300I20J100K40", 3), 40);
  EXPECT_THROW(RangeBound("H1I2J3", 0), ConversionError);
  EXPECT_EQ(KeyboardActionText("键盘[A]单击"), "单击");
  EXPECT_EQ(KeyboardActionText("键盘[A]单击^x■"), "单击");  // the 4 bytes after the last "]", label or not
  EXPECT_EQ(KeyboardActionText("键盘A单击"), "");
}

// What a header text registers: the host registers by this rule, and the
// lint, `tamblo info` and the recorder read it.
TEST(StatementForms, RegisteredHotkeyIsWhatTheHostCanRegister) {
  struct Case {
    const char* text;
    bool start;
    bool registers;
    uint32_t modifiers, vk;
  } cases[] = {
      {"CTRL+F5", true, true, 2, 116},      {"ALT+P", false, true, 1, 80},
      {"SHIFT+A", true, true, 4, 65},       {"F5", true, true, 0, 116},
      {"F5", false, true, 0, 116},          {"无", true, false, 0, 0},
      {"无", false, false, 0, 0},           {"自启动", true, false, 0, 0},
      {"自启动", false, false, 0, 0},       {"", true, false, 0, 0},
      {"ctrl+F5", true, false, 0, 0},       {"CTRL+f5", false, false, 0, 0},
      {"anykey", true, false, 0, 0},        {"CTRL+anykey", true, false, 0, 0},  // code 0 is no key
      {"CTRL+SHIFT+F5", true, false, 0, 0},                                      // key "SHIFT+F5"
      {"自启动+F5", true, false, 0, 0},     {"+F5", true, false, 0, 0},
      {"CTRL+", false, false, 0, 0},        {"无+F5", false, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + (c.start ? " (start)" : " (stop)"));
    const HotkeyKeys keys = RegisteredHotkey(c.text, c.start);
    EXPECT_EQ(keys.registers, c.registers);
    EXPECT_EQ(keys.modifiers, c.modifiers);
    EXPECT_EQ(keys.vk, c.vk);
  }
}

// The days a time trigger's date (and `tamblo sim --start`) may name.
TEST(StatementForms, IsRealDateKnowsTheMonthsAndLeapYears) {
  struct Case {
    int year, month, day;
    bool real;
  } cases[] = {
      {2026, 1, 31, true},  {2026, 4, 31, false}, {2026, 4, 30, true}, {2026, 12, 31, true}, {2026, 2, 28, true},
      {2023, 2, 29, false}, {2024, 2, 29, true},  {2000, 2, 29, true}, {1900, 2, 29, false}, {2024, 2, 30, false},
      {2026, 0, 10, false}, {2026, 13, 1, false}, {2026, 1, 0, false}, {2026, 1, 32, false}, {0, 2, 29, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month) + "-" + std::to_string(c.day));
    EXPECT_EQ(IsRealDate(c.year, c.month, c.day), c.real);
  }
}

// The rectangle rule as written, on text + ")" with a search per letter:
// what RangeBounds' one pass must agree with, a ConversionError included.
std::optional<RangeRect> RangeByRule(Text text) {
  const std::string s = std::string(text) + ")";
  const auto between = [&](Text a, Text b) {
    const int pa = PositionOf(s, a);
    return TextToInteger(Substring(s, pa + 1, PositionOf(s, b) - pa - 1));
  };
  try {
    const int32_t a = between("H", "I"), b = between("I", "J"), c = between("J", "K"), d = between("K", ")");
    return RangeRect{std::min(a, c), std::min(b, d), std::max(a, c), std::max(b, d)};
  } catch (const ConversionError&) {
    return std::nullopt;
  }
}

// Every cut of rectangles with letters missing, repeated, out of order, a
// ")" inside, signs and hex, so that the appended ")" and the pieces next
// to it are tried at every length.
TEST(StatementForms, RangeBoundsAgreesWithTheRuleOnEveryCutOfOddRectangles) {
  const std::string texts[] = {
      "H300I20J100K40", "H1I2J3K4)", "K4J3I2H1", "HH1I2J3K4",    "H1I2J3K4K5", "H-1I+2J$AK0x10",
      "H1)I2J3K4",      "I6J7K8",    "H1I2J3",   "H 1I 2J 3K 4", ")H1I2J3K4",  "H2147483648I0J0K0",
  };
  int parsed = 0;
  for (const std::string& text : texts) {
    for (size_t from = 0; from <= text.size(); ++from) {
      for (size_t n = 0; from + n <= text.size(); ++n) {
        const Text cut = Text(text).substr(from, n);
        SCOPED_TRACE(std::string(cut));
        const std::optional<RangeRect> want = RangeByRule(cut);
        std::optional<RangeRect> got;
        try {
          got = RangeBounds(cut);
        } catch (const ConversionError&) {
        }
        ASSERT_EQ(got.has_value(), want.has_value());
        if (!want) continue;
        ++parsed;
        EXPECT_EQ(got->left, want->left);
        EXPECT_EQ(got->top, want->top);
        EXPECT_EQ(got->right, want->right);
        EXPECT_EQ(got->bottom, want->bottom);
      }
    }
  }
  EXPECT_GT(parsed, 0) << "the table must hold rectangles that parse";
}

// The lint's verdict against the runner on the same line: a line the lint
// calls inert (it does nothing) makes no call; a line it passes makes the
// call its form stands for.
TEST_F(FormRunTest, LintVerdictAgreesWithWhatTheRunnerDoes) {
  // Findings that say "this line does nothing".
  static const std::set<std::string> kInert = {"T010", "T020", "T040", "T042", "T052", "T056"};
  struct Case {
    const char* line;
    bool inert;
    const char* call;  // for a line that acts: the call that shows it did
  } cases[] = {
      {"键盘[A]单击", false, "keybd_event"},
      {"键盘[A]点击", true, ""},
      {"键盘[ESC]单击", true, ""},
      {"键盘[A] 单击", true, ""},
      {"延时[5]毫秒", false, "MsgWaitForMultipleObjects"},
      {"延时[5] 秒", true, ""},
      {"延时[5]秒 ", true, ""},
      {"标题窗口[无标题 - 记事本]最小化", false, "PostMessageA"},
      {"标题窗口[无标题 - 记事本]最小化 ", true, ""},
      {"标题窗口[无标题 - 记事本]关闭^x■", false, "SendMessageCallbackA"},
      {"增大音量[中]", false, "mixerGetNumDevs"},
      {"增大音量[很快]", true, ""},
      {"减小音量[ 快]", true, ""},
      {"释放内存", false, "SetProcessWorkingSetSize"},
      {"释放内存 ", true, ""},
      {"鼠标移到[X1Y2]", true, ""},
      {"鼠标移至[X1Y2]", false, "SetCursorPos"},
      {"单击鼠标左键", false, "mouse_event"},
      {"结束进程[notepad.exe]", false, "TerminateProcess"},
      {"打开文件[C:\\说明.txt]", false, "ShellExecuteA"},
      {"删除文件[C:\\a.txt]", false, "SHFileOperationA"},
      {"关闭计算机", false, "ExitWindowsEx"},
      {"输入文字[你好]", false, "SetClipboardData"},
      {"弹出气泡[你好]", false, "TrayShowBalloon"},
      {"当<符合条件>存在进程(notepad.exe)定位窗口[无标题 - 记事本]", false, "CreateToolhelp32Snapshot"},
      {"当<符合条件>存在过程(notepad.exe)跳到语句[1]", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ScriptPackage package;
    package.SetText(JoinLines({"[F5]<F6>", "主", "首行", c.line, "结束"}));
    bool inert = false;
    for (const Finding& f : CheckPackage(package)) {
      if (f.line == 3 && kInert.count(f.code)) inert = true;
    }
    EXPECT_EQ(inert, c.inert);
    desk.ClearLog();
    Run({"首行", c.line, "结束"});
    const std::vector<std::string> calls = EffectCalls();
    if (c.inert) {
      EXPECT_TRUE(calls.empty()) << testing::PrintToString(calls);
    } else {
      EXPECT_NE(std::find(calls.begin(), calls.end(), c.call), calls.end()) << testing::PrintToString(calls);
    }
  }
}

}  // namespace
}  // namespace tamblo
