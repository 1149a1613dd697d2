#include "tools/lint/check.h"
#include "tools/lint/sections.h"

#include "tools/input/encoding.h"

#include <gtest/gtest.h>

#include "sim_fixture.h"

namespace tamblo {
namespace {

ScriptPackage Package(const std::vector<std::string>& lines) {
  ScriptPackage p;
  p.SetText(BuildPackageTrailer(JoinLines(lines)));
  return p;
}

std::vector<std::string> Codes(const std::vector<std::string>& lines, bool withInfo = false) {
  std::vector<std::string> out;
  for (const Finding& f : CheckPackage(Package(lines))) {
    if (f.level == Level::Info && !withInfo) continue;
    out.push_back(f.code + "@" + std::to_string(f.line + 1));
  }
  return out;
}

// A main section around one statement line (file line 4).
std::vector<std::string> Around(const std::string& statement) {
  return {"[CTRL+F5]<CTRL+F6>", "主", "// 首行", statement, "：L", "结束", "子", "s", "x^L■", "结束"};
}

// One statement for each trap, and the finding it raises on its line.
struct TrapCase {
  const char* statement;
  const char* code;
};
const TrapCase kTraps[] = {
    {"延迟[5]秒", "T010"},
    {"延时[2] 秒", "T020"},
    {"延时[2]秒 ", "T020"},
    {"延时[1.5]秒", "T021"},
    {"延时[3000000]秒", "T022"},
    {"跳到语句[0]", "T030"},
    {"跳到语句[7]", "T030"},
    {"跳到语句[4]", "T030"},  // onto the end line (the list has 4 lines)
    {"跳到语句[x]", "T030"},
    {"返回脚本第(9)[2]", "T030"},
    {"返回脚本第(2)[a]", "T031"},
    {"跳到标签[没有]", "T032"},
    {"运行脚本[没有]", "T004"},
    {"运行脚本[ 子]", "T005"},
    {"运行脚本[ ]", "T005"},  // only blanks: runs nothing, and is not the restart either
    {"键盘[ESC]单击", "T040"},
    {"键盘[a]单击", "T040"},
    {"键盘[anykey]单击", "T040"},  // a key name for 当单击 only: sends key code 0
    {"键盘[A]", "T042"},
    {"当单击(ctrl)跳到语句[2]", "T040"},
    {"当时间(8:30:00)每天等待条件", "T050"},
    {"当时间星期三(08:30:00)", "T050"},
    {"当时间(2030-02-30 00:00:00)", "T050"},
    {"当<符合条件>存在文件(C:\\a)停止运行脚本", "T051"},
    {"当<符合条件>存在文件(C:\\a)运行脚本[]", "T034"},  // a trigger's action never restarts
    {"当存在文件(C:\\a)跳到语句[2]", "T052"},
    {"当<符合条件 >存在文件(C:\\a)跳到语句[2]", "T052"},  // a misspelt sense acts when the file is missing
    {"当<符合>存在窗口标题(记事本)跳到语句[2]", "T052"},
    {"当<符合条件>点坐标(X1Y1){ff0000}", "T053"},
    {"当<符合条件>范围(H1I1J5K9){FF00}", "T053"},
    {"当<符合条件>范围(H5I1J5K9){FF0000}", "T054"},
    {"范围(H2000I0J3000K5)", "T054"},
    {"范围(H1I2J3)", "T054"},
    {"鼠标移至[X100y200]", "T055"},
    {"鼠标偏移[10]", "T055"},
    {"释放内存 ", "T056"},
    {"标题窗口[记事本]隐藏 ", "T056"},
    {"增大音量[ 快]", "T056"},
    {"打开文件[C:\\a.LNK]", "T057"},
    {"延时[1]^x■秒", "T059"},
    {"溅射信息[欢迎]", "T060"},
    {"鸣响[500]", "T060"},
};

TEST(Check, EachTrapInASmallScript) {
  for (const TrapCase& c : kTraps) {
    SCOPED_TRACE(c.statement);
    const std::vector<std::string> codes = Codes(Around(c.statement));
    EXPECT_NE(std::find(codes.begin(), codes.end(), std::string(c.code) + "@4"), codes.end())
        << testing::PrintToString(codes);
  }
}

TEST(Check, CleanScriptsRaiseNoAlarm) {
  const std::vector<std::string> clean = {"[CTRL+F5]<CTRL+F6>",
                                          "主",
                                          "// 首行不执行",
                                          "延时[500]毫秒",
                                          "延时[2]秒^等一下■",
                                          "延时[1]分",
                                          "鼠标移至[X100Y200]",
                                          "鼠标偏移[X-10Y5]",
                                          "范围(H0I0J100K100)",
                                          "键盘[A]单击",
                                          "键盘[CONTROL]按下",
                                          "键盘[CONTROL]弹起",
                                          "当单击(ESCAPE)跳到语句[3]",
                                          "当时间(08:30:00)每天运行脚本[子]",
                                          "当时间星期7(23:00:00)停止脚本运行",
                                          "当时间(2028-02-29 00:00:00)跳到标签[L]",
                                          "当<符合条件>存在文件(C:\\a)跳到语句[3]",
                                          "当<>存在进程(notepad.exe)跳到语句[3]",
                                          "当<不符合条件>存在进程(notepad.exe)跳到语句[3]",
                                          "当<符合条件>点坐标(当前坐标){FFFFFF}停止脚本运行",
                                          "当<符合条件>范围(H0I0J100K100){0000FF}移至颜色出现的点跳到语句[3]",
                                          "返回脚本第(3)[2]",
                                          "运行脚本[子]",
                                          "标题窗口[记事本]隐藏^abc■",
                                          "增大音量[快]",
                                          "打开文件[C:\\a.lnk]",
                                          "溅射信息[欢迎]3000",
                                          "鸣响[500](1000)",
                                          "释放内存",
                                          "：L",
                                          "跳到标签[L]",
                                          "结束",
                                          "子",
                                          "s",
                                          "弹出气泡[你好]",
                                          "结束"};
  EXPECT_EQ(Codes(clean), std::vector<std::string>());
}

// What 停止运行脚本 in a trigger line really calls, as the message says it.
TEST(Check, StopLookalikeSaysWhatItCalls) {
  struct Case {
    const char* line;
    const char* says;
  } cases[] = {
      {"当<符合条件>存在文件(C:\\a)停止运行脚本[子]", "会调用子脚本“子”"},
      {"当<符合条件>存在文件(C:\\a)停止运行脚本[没有]", "找不到段“没有”，什么也不运行"},
      // No brackets: the whole line is the name, and it finds itself (file line 4).
      {"当<符合条件>存在文件(C:\\a)停止运行脚本", "整行被当作段名：找到第 4 行"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::string message;
    for (const Finding& f : CheckPackage(Package(Around(c.line))))
      if (f.code == "T051") message = f.message;
    EXPECT_NE(message.find(c.says), std::string::npos) << message;
  }
}

TEST(Check, SectionsAndStructure) {
  // An end line with blanks, a section with no line, no main section.
  EXPECT_EQ(Codes({"[F5]<F6>", "主", "a", " 结束 "}), std::vector<std::string>({"T001@4"}));
  EXPECT_EQ(Codes({"[F5]<F6>", "主", "结束"}), std::vector<std::string>({"T002@2"}));
  EXPECT_EQ(Codes({"[F5]<F6>", "主", "a", "b"}), std::vector<std::string>({"T003@2"}));
  // A statement on a section's first line is skipped at start.
  EXPECT_EQ(Codes({"[F5]<F6>", "主", "鼠标移至[X1Y1]", "结束"}), std::vector<std::string>({"T011@3"}));
  // 运行脚本[] restarts the main section's own run only; in a sub-script it does nothing.
  EXPECT_EQ(Codes({"[F5]<F6>", "主", "x", "运行脚本[子]", "运行脚本[]", "结束", "子", "x", "运行脚本[]", "结束"}),
            std::vector<std::string>({"T034@9"}));
  // Nested repetitions that share the counter.
  const std::vector<std::string> nested = {"[F5]<F6>",         "主",  "x", "a", "b", "返回脚本第(3)[2]",
                                           "返回脚本第(2)[1]", "结束"};
  EXPECT_EQ(Codes(nested), std::vector<std::string>({"T010@4", "T010@5", "T033@7"}));
  std::vector<SectionSpan> sections = ListSections(Package({"[F5]<F6>", "主", "a", "结束", "子", "b", "c", "结束"}));
  ASSERT_EQ(sections.size(), 2u);
  EXPECT_EQ(sections[1].name, "子");
  EXPECT_EQ(sections[1].firstLine, 5);
  EXPECT_EQ(sections[1].endLine, 7);
}

TEST(Check, HeaderForms) {
  struct Case {
    const char* header;
    std::vector<std::string> codes;
  } cases[] = {
      {"[CTRL+F5]<CTRL+F6>", {}},
      {"[F10]<无>", {}},
      {"[自启动]<ALT+F12>", {}},
      {"[无]<无>", {}},
      {"[CTRL+SHIFT+F5]<无>", {"T041@1"}},
      {"[WIN+F5]<无>", {"T041@1"}},
      {"[自启动+F5]<无>", {"T041@1"}},
      {"[ctrl+F5]<无>", {"T041@1"}},
      {"[F5]<ESC>", {"T041@1"}},
      {"[F5]<自启动>", {"T041@1", "T041@1"}},
      // No <...> part: the stop text is cut from the rest of the line.
      {"[CTRL+F5]", {"T044@1"}},
      {"[F5]<F6", {"T044@1"}},
      {"F5", {"T041@1", "T044@1", "T043@1"}},  // start and stop are both F5
      // Hotkeys registered after an equal one cannot be registered.
      {"[ALT+P]<无>", {"T043@1"}},
      {"[F5]<ALT+P>", {"T043@1"}},
      {"[ALT+P]<ALT+P>", {"T043@1", "T043@1"}},
      {"[F9]<F9>", {"T043@1"}},
      {"[CTRL+F9]<CTRL+F9>", {"T043@1"}},
      {"[CTRL+F9]<F9>", {}},
      {"[无]<F9>", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    EXPECT_EQ(Codes({c.header, "主", "x", "结束"}), c.codes);
  }
}

// What the simulated desktop cannot show: keys left down, and wildcards
// that also match longer extensions through short names.
TEST(Check, HeldInputAndShortNameWildcards) {
  struct Case {
    std::vector<std::string> statements;  // from file line 4 on
    std::vector<std::string> codes;
  } cases[] = {
      {{"键盘[CONTROL]按下", "键盘[A]单击"}, {"T045@4"}},
      {{"键盘[CONTROL]按下", "键盘[CONTROL]弹起"}, {}},
      {{"键盘[A]按下", "键盘[A]单击"}, {}},
      {{"键盘[CONTROL]按下", "输入文字[x]"}, {}},  // the paste lets go of Ctrl
      {{"键盘[SHIFT]按下", "键盘[CONTROL]按下", "键盘[SHIFT]弹起"}, {"T045@5"}},
      {{"键盘[nokey]按下"}, {"T040@4"}},
      {{"按下鼠标左键", "鼠标移至[X1Y1]"}, {"T045@4"}},
      {{"按下鼠标左键", "弹起鼠标左键", "按下鼠标右键", "双击鼠标右键"}, {}},
      {{"按下鼠标右键", "单击鼠标左键"}, {"T045@4"}},
      // Every wildcard deletion is also T092, a relative one also T091.
      {{"删除文件[C:\\w\\*.htm]"}, {"T061@4", "T092@4"}},
      {{"删除文件[*.TXT]"}, {"T061@4", "T091@4", "T092@4"}},
      {{"删除文件[C:\\w\\a?.log]"}, {"T061@4", "T092@4"}},
      {{"删除文件[C:\\w\\*.html]"}, {"T092@4"}},
      {{"删除文件[C:\\w\\*.js]"}, {"T092@4"}},
      {{"删除文件[C:\\w\\*]"}, {"T092@4"}},
      {{"删除文件[C:\\w\\a.txt]"}, {}},          // no wildcard: only that name
      {{"删除文件[C:\\w.new\\*]"}, {"T092@4"}},  // the dot is the folder's
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.statements));
    std::vector<std::string> lines = {"[CTRL+F5]<CTRL+F6>", "主", "// 首行"};
    lines.insert(lines.end(), c.statements.begin(), c.statements.end());
    lines.emplace_back("结束");
    EXPECT_EQ(Codes(lines), c.codes);
  }
  // Each section is its own: a release in another section does not count.
  EXPECT_EQ(Codes({"[F5]<F6>", "主", "x", "键盘[A]按下", "运行脚本[子]", "结束", "子", "s", "键盘[A]弹起", "结束"}),
            std::vector<std::string>({"T045@4"}));
}

TEST(Check, LongLinesAndTheSafetyRating) {
  const std::vector<std::string> codes =
      Codes({"[F5]<F6>", "主", "x", "//" + std::string(5000, 'a'), "删除文件[C:\\a]", "结束"}, true);
  EXPECT_NE(std::find(codes.begin(), codes.end(), "T058@4"), codes.end());
  EXPECT_NE(std::find(codes.begin(), codes.end(), "T090@5"), codes.end());
}

// A large package is checked in parts on several threads; any number of
// parts gives the findings of one walk, in the same order. The package
// puts every trap in a section of its own, with sections that share a
// name, lines between sections, long and unsafe lines, presses left down
// and a last section without its end line.
// The messages' slots, filled in order. A code page 936 character whose
// second byte is "{" or "}" (0x817B, 0x817D) is text, and so is a brace in
// what the script says: a template read byte by byte, or a value read as a
// template, would garble the quoted line.
TEST(Check, FindingSlotsAreFilledInOrder) {
  struct Case {
    const char* message;
    std::vector<std::string_view> values;
    const char* filled;
  } cases[] = {
      {"没有名为“{section}”的段", {"子"}, "没有名为“子”的段"},
      {"{statement}第 {target} 行（共 {count} 行）", {"跳到", "9", "4"}, "跳到第 9 行（共 4 行）"},
      {"键“{key}”", {"{key}"}, "键“{key}”"},
      {"\x81{a{x}\x81}b", {"V"}, "\x81{aV\x81}b"},
      {"结尾{x}", {""}, "结尾"},
      {"没有空位", {}, "没有空位"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(SlotCount(c.message), c.values.size());
    const std::string filled = c.values.size() == 0   ? FillSlots(c.message, {})
                               : c.values.size() == 1 ? FillSlots(c.message, {c.values[0]})
                                                      : FillSlots(c.message, {c.values[0], c.values[1], c.values[2]});
    EXPECT_EQ(filled, c.filled);
  }
  // A finding takes its code and level from its row.
  const Finding f = MakeFinding<FindingId::LabelMissing>(7, std::string_view("开始"));
  EXPECT_EQ(f.line, 7);
  EXPECT_EQ(f.code, "T032");
  EXPECT_EQ(f.level, Level::Warning);
  EXPECT_EQ(f.message, "本段没有标签“开始”：这一行会反复执行自己，直到被停止");
  EXPECT_EQ(MakeFinding<FindingId::TriggerLabelMissing>(7, std::string_view("开始")).level, Level::Info);
}

TEST(Check, PartsGiveTheFindingsOfOneWalk) {
  std::vector<std::string> lines = {"[F5]<F6>", "主", "x", "运行脚本[段0]", "运行脚本[]", "结束"};
  int n = 0;
  for (int round = 0; round < 3; ++round) {
    for (const TrapCase& c : kTraps) {
      const std::string name = "段" + std::to_string(n++ % 50);  // repeats: a later section of a name is no section
      lines.insert(lines.end(),
                   {name, "// 首行", c.statement, "键盘[SHIFT]按下", "运行脚本[]", "删除文件[*.TXT]", "：L", "结束"});
      if (n % 7 == 0) lines.insert(lines.end(), {"删除文件[C:\\a]", "//" + std::string(5000, 'b')});
    }
  }
  lines.insert(lines.end(), {"尾", "x", "关闭计算机"});
  const ScriptPackage pkg = Package(lines);
  const auto text = [](const std::vector<Finding>& findings) {
    std::vector<std::string> out;
    for (const Finding& f : findings)
      out.push_back(std::to_string(f.line) + " " + LevelName(f.level) + " " + f.code + " " + f.message);
    return out;
  };
  const std::vector<std::string> one = text(CheckPackage(pkg, 1));
  ASSERT_GT(one.size(), 3 * std::size(kTraps));
  for (const int parts : {2, 3, 4, 7, 64, 100000}) {  // more than 64 are taken as 64
    SCOPED_TRACE(parts);
    EXPECT_EQ(text(CheckPackage(pkg, parts)), one);
  }
  // With no unsafe line, one safe rating, at line 0, whatever the parts.
  const ScriptPackage safe = Package({"[F5]<F6>", "主", "x", "a", "结束", "子", "y", "结束"});
  for (const int parts : {1, 2, 5, 9}) {
    SCOPED_TRACE(parts);
    const std::vector<Finding> findings = CheckPackage(safe, parts);
    EXPECT_EQ(std::count_if(findings.begin(), findings.end(), [](const Finding& f) { return f.code == "T090"; }), 1);
    EXPECT_EQ(text(findings), text(CheckPackage(safe, 1)));
  }
}

// The findings whose message must say what the run really does, each in a
// small script: the codes (without the ratings) and a part of the message.
TEST(Check, MessagesTellWhatTheRunDoes) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    std::vector<std::string> codes;
    const char* says;  // in the message of the first finding; may be empty
  } cases[] = {
      {"a call clears the sub-script's name: 运行脚本[] then restarts it",
       {"[F5]<F6>", "主", "x", "运行脚本[子]", "结束", "子", "x", "运行脚本[孙]", "运行脚本[]", "结束", "孙", "x",
        "延时[1]秒", "结束"},
       {"T034@9"},
       "在第 8 行运行过子脚本之后会从本子脚本的第 1 行重新运行"},
      {"a call from a trigger line clears it too",
       {"[F5]<F6>", "主", "x", "运行脚本[子]", "结束", "子", "x", "当<>存在文件(C:\\a)运行脚本[孙]", "运行脚本[]",
        "结束", "孙", "x", "延时[1]秒", "结束"},
       {"T034@9"},
       "第 8 行运行过子脚本"},
      {"no call before it: 运行脚本[] does nothing",
       {"[F5]<F6>", "主", "x", "运行脚本[子]", "结束", "子", "x", "运行脚本[]", "运行脚本[孙]", "结束", "孙", "x",
        "延时[1]秒", "结束"},
       {"T034@8"},
       "什么也不做"},
      {"a call of a missing section clears nothing",
       {"[F5]<F6>", "主", "x", "运行脚本[子]", "结束", "子", "x", "运行脚本[没有]", "运行脚本[]", "结束"},
       {"T004@8", "T034@9"},
       ""},
      {"a misspelt sense",
       {"[F5]<F6>", "主", "x", "当<符合条件 >存在文件(C:\\a)停止脚本运行", "结束"},
       {"T052@4"},
       "意义“符合条件 ”不是“符合条件”：动作在条件不成立时执行"},
      {"two lines typed in a row",
       {"[F5]<F6>", "主", "x", "输入文字[第一行]", "输入文字[第二行]", "结束"},
       {"T046@5"},
       "紧接着再次输入文字"},
      {"keys at once after the paste, a comment and a label line between",
       {"[F5]<F6>", "主", "x", "输入文字[第一行]", "// 注释", "：L", "键盘[RETURN]单击", "结束"},
       {"T046@7"},
       "紧接着按键"},
      {"a delay between them", {"[F5]<F6>", "主", "x", "输入文字[a]", "延时[300]毫秒", "输入文字[b]", "结束"}, {}, ""},
      {"a line that matches nothing takes no time",
       {"[F5]<F6>", "主", "x", "输入文字[a]", "延迟[300]毫秒", "键盘[A]单击", "结束"},
       {"T010@5", "T046@6"},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Codes(c.lines), c.codes);
    if (*c.says == '\0') continue;
    std::string message;
    for (const Finding& f : CheckPackage(Package(c.lines)))
      if (message.empty() && f.level != Level::Info) message = f.message;
    EXPECT_NE(message.find(c.says), std::string::npos) << message;
  }
}

// A value cut where the runner cuts the line may end in the first byte of
// a two-byte character; the message keeps the whole characters only, so
// that its own text after the quote stays what it is.
TEST(Check, QuotedTextEndsAtACharacterBoundary) {
  struct Case {
    std::string value, kept;
  } cases[] = {
      {"", ""},
      {"abc", "abc"},
      {"\x9b", ""},                  // a first byte alone
      {"1]秒^\x9b", "1]秒^"},        // 沒 (9B 5D) cut at its "]"
      {"沒有", "沒有"},              // whole characters, one with a "]" byte
      {"\x81\x81\x81", "\x81\x81"},  // a pair, then a first byte alone
      {"a\x94[b", "a\x94[b"},        // 擺's "[" is its second byte
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.value));
    EXPECT_EQ(std::string(WholeGbkCharacters(c.value)), c.kept);
    EXPECT_EQ(FillSlots("“{v}”不是整数", {c.value}), "“" + c.kept + "”不是整数");
  }
  // The label's 沒 holds the "]" the runner takes as the bracket's end.
  const std::vector<Finding> findings = CheckPackage(Package({"[F5]<F6>", "主", "x", "延时[1]秒^沒有■", "结束"}));
  std::string message;
  for (const Finding& f : findings)
    if (f.code == "T021") message = f.message;
  EXPECT_EQ(message, "延时的数“1]秒^”不是整数：运行到这里会静默中止");
}

}  // namespace
}  // namespace tamblo

namespace tamblo {
namespace {

// A finding that quotes a piece of its line carries where that piece lies,
// so an editor can mark the very bytes; one that quotes nothing of the line
// (or only texts the check makes) is about its whole line.
TEST(CheckTest, FindingsMarkTheBytesTheyQuote) {
  struct Case {
    const char* statement;
    const char* code;
    const char* part;  // the quoted bytes of the line; null: the whole line
  };
  const Case cases[] = {
      {"键盘[ESC]单击", "T040", "ESC"},
      {"延时[1.5]秒", "T021", "1.5"},
      {"跳到标签[没有]", "T032", "没有"},
      {"鼠标移至[X1y2]", "T055", "X1y2"},
      {"运行脚本[ 子]", "T005", " 子"},
      {"当<符合条件>存在文件(C:\\a)停止运行脚本[没有]", "T051", "没有"},
      // Without brackets the name is the whole line, found as a section's name: the slot is its number.
      {"当<符合条件>存在文件(C:\\a)停止运行脚本", "T051", nullptr},
      {"延时[2] 秒", "T020", nullptr},   // its slot is the list of units
      {"跳到语句[7]", "T030", nullptr},  // its slots are numbers
      {"延迟[5]秒", "T010", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    const std::vector<std::string> lines = Around(c.statement);
    bool seen = false;
    for (const Finding& f : CheckPackage(Package(lines))) {
      if (f.line != 3 || f.code != c.code) continue;
      seen = true;
      if (c.part == nullptr) {
        EXPECT_EQ(f.column, -1);
      } else {
        const std::string statement = c.statement;
        ASSERT_GE(f.column, 0);
        EXPECT_EQ(statement.substr(static_cast<size_t>(f.column), static_cast<size_t>(f.length)), c.part);
        EXPECT_EQ(static_cast<size_t>(f.column), statement.find(c.part));
      }
    }
    EXPECT_TRUE(seen);
  }
  // In the header: the modifier the check names.
  int header = 0;
  for (const Finding& f : CheckPackage(Package({"[CTRL+F5]<ctrl+F6>", "主", "x", "结束"}))) {
    if (f.code != "T041") continue;
    ++header;
    EXPECT_EQ(f.line, 0);
    EXPECT_EQ(f.column, 10);
    EXPECT_EQ(f.length, 4);
  }
  EXPECT_EQ(header, 1);
}

}  // namespace
}  // namespace tamblo
