// The statement forms of the script language, in dispatch order: each
// keyword with its keyword test, its arguments, the words it accepts and
// what it reaches outside the script. The dispatcher and the statements,
// the lint, the safety rating and `tamblo info` all read this one table, so
// what the tools say about a line is what the runner does with it.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "script/statement_text.h"

namespace tamblo {

// One per statement form; each has exactly one handler in the dispatcher.
enum class FormId : uint8_t {
  Balloon,           // 弹出气泡
  TitleWindow,       // 标题窗口
  Splash,            // 溅射信息
  TestStatement,     // 测试语句
  HideProgram,       // 隐藏本程序
  ShowProgram,       // 显示本程序
  LockInput,         // 键盘鼠标锁定
  UnlockInput,       // 解除键盘鼠标锁定
  Beep,              // 鸣响
  LocateWindow,      // 定位窗口
  TrimMemory,        // 释放内存
  RepeatBack,        // 返回脚本第
  RunScript,         // 运行脚本
  Delay,             // 延时
  DeleteFiles,       // 删除文件
  Message,           // 弹出信息
  JumpToLine,        // 跳到语句
  JumpToLabel,       // 跳到标签
  OpenFile,          // 打开文件
  KillProcess,       // 结束进程
  StopScript,        // 停止运行脚本
  Shutdown,          // 关闭计算机
  Restart,           // 重启计算机
  VolumeUp,          // 增大音量
  VolumeDown,        // 减小音量
  LeftClick,         // 单击鼠标左键
  LeftDown,          // 按下鼠标左键
  LeftUp,            // 弹起鼠标左键
  RightClick,        // 单击鼠标右键
  RightDoubleClick,  // 双击鼠标右键
  RightDown,         // 按下鼠标右键
  RightUp,           // 弹起鼠标右键
  LeftDoubleClick,   // 双击鼠标左键
  Keyboard,          // 键盘
  MoveCursor,        // 鼠标移至
  OffsetCursor,      // 鼠标偏移
  TypeText,          // 输入文字
  Range,             // 范围
  KeyTrigger,        // 当单击
  TimeTrigger,       // 当时间
  Condition,         // 当
};

// How the dispatcher recognises the keyword: the line begins with it, or
// the whole line is it.
enum class KeywordTest : uint8_t { Prefix, Equality };

// What a statement does outside the script's own input, for `tamblo info`.
enum class Reach : uint8_t {
  None,
  OpensFile,      // a document, program or shortcut target is opened
  DeletesFiles,   // files are deleted through the shell
  EndsProcess,    // processes are terminated by name
  ChangesWindow,  // another program's window is hidden, shown, closed, resized or pinned
  Shutdown,       // the computer is shut down
  Restart,        // the computer is restarted
  LocksInput,     // keyboard and mouse are locked
  ChangesVolume,  // the master volume is changed
  SetsClipboard,  // the clipboard's text is replaced
};

// A word a form accepts, with what it means to the handler (a delay
// unit's factor, a verb's or speed's place in its list).
struct FormWord {
  Text text;
  int32_t value;
};

// Delay units, tested in this order as suffixes at StatementEnd. "]" is part
// of the seconds and minutes units: 延时[5] 秒 has no unit.
inline constexpr FormWord kDelayUnits[] = {{"毫秒", 1}, {"]秒", 1000}, {"]分", 60000}};

// Window verbs of 标题窗口, each tested as a suffix at StatementEnd, in this order.
enum class WindowVerb : int32_t { Hide, Show, Maximize, Minimize, Close, Topmost, NotTopmost };
// clang-format off
inline constexpr FormWord kWindowVerbs[] = {
    {"隐藏", static_cast<int32_t>(WindowVerb::Hide)},
    {"显示", static_cast<int32_t>(WindowVerb::Show)},
    {"最大化", static_cast<int32_t>(WindowVerb::Maximize)},
    {"最小化", static_cast<int32_t>(WindowVerb::Minimize)},
    {"关闭", static_cast<int32_t>(WindowVerb::Close)},
    {"置顶", static_cast<int32_t>(WindowVerb::Topmost)},
    {"正常", static_cast<int32_t>(WindowVerb::NotTopmost)},
};
// clang-format on

// Volume speeds: the whole SquareText, exactly.
enum class VolumeSpeed : int32_t { Slow, Medium, Fast };
// clang-format off
inline constexpr FormWord kVolumeSpeeds[] = {
    {"慢", static_cast<int32_t>(VolumeSpeed::Slow)},
    {"中", static_cast<int32_t>(VolumeSpeed::Medium)},
    {"快", static_cast<int32_t>(VolumeSpeed::Fast)},
};
// clang-format on

// Keyboard actions: the 4 bytes after the last "]" (KeyboardActionText).
enum class KeyAction : int32_t { Click, Press, Release };
// clang-format off
inline constexpr FormWord kKeyboardActions[] = {
    {"单击", static_cast<int32_t>(KeyAction::Click)},
    {"按下", static_cast<int32_t>(KeyAction::Press)},
    {"弹起", static_cast<int32_t>(KeyAction::Release)},
};
// clang-format on

// Mouse actions: one form per keyword, its value naming the buttons sent.
enum class MouseAction : int32_t {
  LeftClick,
  LeftDown,
  LeftUp,
  RightClick,
  RightDoubleClick,
  RightDown,
  RightUp,
  LeftDoubleClick,
};

// Condition kinds of 当: AngleParenText, exactly.
enum class ConditionKind : int32_t { WindowTitle, Process, File, PointColour, RangeColour };
// clang-format off
inline constexpr FormWord kConditionKinds[] = {
    {"存在窗口标题", static_cast<int32_t>(ConditionKind::WindowTitle)},
    {"存在进程", static_cast<int32_t>(ConditionKind::Process)},
    {"存在文件", static_cast<int32_t>(ConditionKind::File)},
    {"点坐标", static_cast<int32_t>(ConditionKind::PointColour)},
    {"范围", static_cast<int32_t>(ConditionKind::RangeColour)},
};
// clang-format on
// The positive sense (AngleText, exactly); any other text is the negative one.
inline constexpr Text kConditionHolds = "符合条件";
// The point argument that means the cursor (trimmed ParenText).
inline constexpr Text kCurrentPoint = "当前坐标";
// With a range colour that holds: the cursor moves to the found point.
inline constexpr Text kMoveToFoundColour = "移至颜色出现的点";

// Time trigger words, by contains test; neither 每天 nor 星期 means a full date.
inline constexpr Text kTimeDaily = "每天";
inline constexpr Text kTimeWeekly = "星期";  // the weekday number follows 期, before "("
inline constexpr Text kTimeWait = "等待条件";
// A day the local clock can show (the Gregorian calendar, leap years
// included): month 1..12, day 1 up to the month's length. A trigger's date
// that is no such day never equals the clock.
bool IsRealDate(int year, int month, int day);

// The actions of a trigger line, by contains test on the whole line, in order.
enum class TriggerAction : int32_t { Stop, RunScript, JumpToLine, JumpToLabel };
// clang-format off
inline constexpr FormWord kTriggerActions[] = {
    {"停止脚本运行", static_cast<int32_t>(TriggerAction::Stop)},
    {"运行脚本", static_cast<int32_t>(TriggerAction::RunScript)},
    {"跳到语句", static_cast<int32_t>(TriggerAction::JumpToLine)},
    {"跳到标签", static_cast<int32_t>(TriggerAction::JumpToLabel)},
};
// clang-format on

// The header's hotkey texts: modifier and key split at the first "+"; the
// start text 自启动 (without "+") starts the main section after start-up, and
// 无 registers nothing.
inline constexpr Text kHotkeySplit = "+";
inline constexpr Text kAutoStart = "自启动";
inline constexpr Text kNoHotkey = "无";
struct HotkeyText {
  bool hasPlus;
  Text modifier;
  Text key;
};
HotkeyText SplitHotkeyText(Text text);

// What a header hotkey text registers: the modifier flag of its part before
// "+" (none without one) and its key's virtual-key code. Nothing is
// registered for 无, for 自启动 as the start text, for a modifier that is no
// modifier name, or for a key that is no key name or is anykey (code 0): no
// such hotkey could ever arrive. The host registers by this rule; the lint,
// `tamblo info` and the recorder ask it what the host will do.
struct HotkeyKeys {
  bool registers = false;
  uint32_t modifiers = 0;  // ALT 1, CTRL 2, SHIFT 4
  uint32_t vk = 0;
};
HotkeyKeys RegisteredHotkey(Text text, bool start);

// The window-title condition reads each window's title into a buffer of
// this many bytes, so only a title's first kTitleBufferBytes - 1 bytes take
// part in its comparison: a longer text is never found.
inline constexpr int kTitleBufferBytes = 255;

// The range rule: "H x1 I y1 J x2 K y2" read between its letters (the last
// number up to the end), all four converted on every call. A random point of
// 范围 lies in 0..kRangePointLimit on both axes.
inline constexpr int32_t kRangePointLimit = 1999;
// One bound: kind 0 smaller x, 1 smaller y, 2 larger x, 3 larger y.
int32_t RangeBound(Text text, int kind);
// All four bounds from one conversion of the text (RangeBound converts all
// four for each one it gives): what the four calls of kind 0..3 give, or
// the same ConversionError.
struct RangeRect {
  int32_t left, top, right, bottom;
};
RangeRect RangeBounds(Text text);

struct StatementForm {
  FormId id;
  Text keyword;
  KeywordTest test;
  Text arguments;                   // what follows the keyword, e.g. "[次数]毫秒"; empty: nothing is read
  std::span<const FormWord> words;  // the words it accepts (units, verbs, speeds, actions, kinds)
  int32_t value;                    // a mouse form's MouseAction; 0 otherwise
  Reach reach;
  bool unsafe;   // the safety rating: running it shuts down, restarts or deletes
  Text example;  // a line of the form, as an author writes it
};

// clang-format off
inline constexpr StatementForm kStatementForms[] = {
    {FormId::Balloon, "弹出气泡", KeywordTest::Prefix, "[文字]", {}, 0, Reach::None, false, "弹出气泡[开始了]"},
    {FormId::TitleWindow, "标题窗口", KeywordTest::Prefix, "[窗口标题]动作词（语句末尾）", kWindowVerbs, 0, Reach::ChangesWindow, false, "标题窗口[无标题 - 记事本]最小化"},
    {FormId::Splash, "溅射信息", KeywordTest::Prefix, "[文字]毫秒数", {}, 0, Reach::None, false, "溅射信息[你好]1000"},
    {FormId::TestStatement, "测试语句", KeywordTest::Prefix, "", {}, 0, Reach::None, false, "测试语句"},
    {FormId::HideProgram, "隐藏本程序", KeywordTest::Prefix, "", {}, 0, Reach::None, false, "隐藏本程序"},
    {FormId::ShowProgram, "显示本程序", KeywordTest::Prefix, "", {}, 0, Reach::None, false, "显示本程序"},
    {FormId::LockInput, "键盘鼠标锁定", KeywordTest::Prefix, "", {}, 0, Reach::LocksInput, false, "键盘鼠标锁定"},
    {FormId::UnlockInput, "解除键盘鼠标锁定", KeywordTest::Prefix, "", {}, 0, Reach::None, false, "解除键盘鼠标锁定"},
    {FormId::Beep, "鸣响", KeywordTest::Prefix, "[毫秒](频率)", {}, 0, Reach::None, false, "鸣响[200](800)"},
    {FormId::LocateWindow, "定位窗口", KeywordTest::Prefix, "[窗口标题]", {}, 0, Reach::None, false, "定位窗口[无标题 - 记事本]"},
    {FormId::TrimMemory, "释放内存", KeywordTest::Equality, "", {}, 0, Reach::None, false, "释放内存"},
    {FormId::RepeatBack, "返回脚本第", KeywordTest::Prefix, "(行号)[次数]", {}, 0, Reach::None, false, "返回脚本第(3)[2]"},
    {FormId::RunScript, "运行脚本", KeywordTest::Prefix, "[段名]（无段名：从头重新运行）", {}, 0, Reach::None, false, "运行脚本[子脚本]"},
    {FormId::Delay, "延时", KeywordTest::Prefix, "[数]单位（语句末尾）", kDelayUnits, 0, Reach::None, false, "延时[500]毫秒"},
    {FormId::DeleteFiles, "删除文件", KeywordTest::Prefix, "[路径]（可用 * ? 通配符，?: 表示每个驱动器）", {}, 0, Reach::DeletesFiles, true, "删除文件[C:\\临时\\旧.txt]"},
    {FormId::Message, "弹出信息", KeywordTest::Prefix, "[文字]", {}, 0, Reach::None, false, "弹出信息[完成]"},
    {FormId::JumpToLine, "跳到语句", KeywordTest::Prefix, "[行号]", {}, 0, Reach::None, false, "跳到语句[3]"},
    {FormId::JumpToLabel, "跳到标签", KeywordTest::Prefix, "[标签]", {}, 0, Reach::None, false, "跳到标签[开始]"},
    {FormId::OpenFile, "打开文件", KeywordTest::Prefix, "[文件]（.lnk 快捷方式先解析）", {}, 0, Reach::OpensFile, false, "打开文件[C:\\说明.txt]"},
    {FormId::KillProcess, "结束进程", KeywordTest::Prefix, "[进程文件名]", {}, 0, Reach::EndsProcess, false, "结束进程[notepad.exe]"},
    {FormId::StopScript, "停止运行脚本", KeywordTest::Prefix, "", {}, 0, Reach::None, false, "停止运行脚本"},
    {FormId::Shutdown, "关闭计算机", KeywordTest::Prefix, "", {}, 0, Reach::Shutdown, true, "关闭计算机"},
    {FormId::Restart, "重启计算机", KeywordTest::Prefix, "", {}, 0, Reach::Restart, true, "重启计算机"},
    {FormId::VolumeUp, "增大音量", KeywordTest::Prefix, "[速度]", kVolumeSpeeds, 0, Reach::ChangesVolume, false, "增大音量[中]"},
    {FormId::VolumeDown, "减小音量", KeywordTest::Prefix, "[速度]", kVolumeSpeeds, 0, Reach::ChangesVolume, false, "减小音量[快]"},
    {FormId::LeftClick, "单击鼠标左键", KeywordTest::Prefix, "", {}, static_cast<int32_t>(MouseAction::LeftClick), Reach::None, false, "单击鼠标左键"},
    {FormId::LeftDown, "按下鼠标左键", KeywordTest::Prefix, "", {}, static_cast<int32_t>(MouseAction::LeftDown), Reach::None, false, "按下鼠标左键"},
    {FormId::LeftUp, "弹起鼠标左键", KeywordTest::Prefix, "", {}, static_cast<int32_t>(MouseAction::LeftUp), Reach::None, false, "弹起鼠标左键"},
    {FormId::RightClick, "单击鼠标右键", KeywordTest::Prefix, "", {}, static_cast<int32_t>(MouseAction::RightClick), Reach::None, false, "单击鼠标右键"},
    {FormId::RightDoubleClick, "双击鼠标右键", KeywordTest::Prefix, "", {}, static_cast<int32_t>(MouseAction::RightDoubleClick), Reach::None, false, "双击鼠标右键"},
    {FormId::RightDown, "按下鼠标右键", KeywordTest::Prefix, "", {}, static_cast<int32_t>(MouseAction::RightDown), Reach::None, false, "按下鼠标右键"},
    {FormId::RightUp, "弹起鼠标右键", KeywordTest::Prefix, "", {}, static_cast<int32_t>(MouseAction::RightUp), Reach::None, false, "弹起鼠标右键"},
    {FormId::LeftDoubleClick, "双击鼠标左键", KeywordTest::Prefix, "", {}, static_cast<int32_t>(MouseAction::LeftDoubleClick), Reach::None, false, "双击鼠标左键"},
    {FormId::Keyboard, "键盘", KeywordTest::Prefix, "[键名]动作（“]”后的 4 个字节）", kKeyboardActions, 0, Reach::None, false, "键盘[A]单击"},
    {FormId::MoveCursor, "鼠标移至", KeywordTest::Prefix, "[X数Y数]", {}, 0, Reach::None, false, "鼠标移至[X100Y200]"},
    {FormId::OffsetCursor, "鼠标偏移", KeywordTest::Prefix, "[X数Y数]", {}, 0, Reach::None, false, "鼠标偏移[X10Y-5]"},
    {FormId::TypeText, "输入文字", KeywordTest::Prefix, "[文字]（经剪贴板粘贴）", {}, 0, Reach::SetsClipboard, false, "输入文字[你好]"},
    {FormId::Range, "范围", KeywordTest::Prefix, "(H左I上J右K下)", {}, 0, Reach::None, false, "范围(H100I100J300K200)"},
    {FormId::KeyTrigger, "当单击", KeywordTest::Prefix, "(键名)触发动作", kTriggerActions, 0, Reach::None, false, "当单击(F9)跳到标签[开始]"},
    {FormId::TimeTrigger, "当时间", KeywordTest::Prefix, "(时间)每天|星期n|日期 [等待条件] 触发动作", kTriggerActions, 0, Reach::None, false, "当时间(08:30:00)每天等待条件运行脚本[子脚本]"},
    {FormId::Condition, "当", KeywordTest::Prefix, "<符合条件|不符合条件>种类(参数){颜色}触发动作", kConditionKinds, 0, Reach::None, false, "当<符合条件>存在文件(C:\\a.txt)跳到标签[开始]"},
};
// clang-format on

inline constexpr size_t kFormCount = std::size(kStatementForms);

constexpr const StatementForm& FormOf(FormId id) { return kStatementForms[static_cast<size_t>(id)]; }

// The dispatcher's keyword test of `form` for `line`.
inline bool PassesKeywordTest(const StatementForm& form, Text line) {
  return form.test == KeywordTest::Equality ? line == form.keyword : PrefixTest(line, form.keyword);
}

// The word of `words` that `text` equals, or null.
constexpr const FormWord* FindWord(std::span<const FormWord> words, Text text) {
  for (const FormWord& w : words) {
    if (w.text == text) return &w;
  }
  return nullptr;
}
// The same for one of the lists above, whose words the compiler then
// compares as constants (the statements look their words up on every run).
template <size_t N>
[[gnu::always_inline]] inline const FormWord* FindWord(const FormWord (&words)[N], Text text) {
  for (const FormWord& w : words) {
    if (w.text == text) return &w;
  }
  return nullptr;
}

// The word of one of the lists above that means `value` (a verb, action,
// kind or unit factor): how the tools write the words the runner reads.
// Empty when the list has no such value.
template <size_t N, class Value>
constexpr Text WordOf(const FormWord (&words)[N], Value value) {
  for (const FormWord& w : words) {
    if (w.value == static_cast<int32_t>(value)) return w.text;
  }
  return Text();
}

// The keyboard action text of a 键盘 line: the 4 bytes after its last "]",
// or nothing when it has none.
inline Text KeyboardActionText(Text line) {
  const int len = static_cast<int>(line.size());
  const int rb = PositionFromEnd(line, ']');
  return rb == 0 ? Text() : Substring(line, len - rb + 2, 4);
}

// The first character (two bytes) of a text, 0 for a shorter text. Only
// keywords with the line's first character can pass their test.
constexpr uint16_t LeadOf(Text t) {
  return t.size() < 2 ? 0
                      : static_cast<uint16_t>(static_cast<unsigned char>(t[0]) << 8 | static_cast<unsigned char>(t[1]));
}

// The forms grouped by their keyword's first character, each group in
// dispatch order: the dispatcher tests only the group of the line's first
// character. An open-addressed table of 64 slots, built at compile time.
class DispatchIndex {
 public:
  constexpr DispatchIndex() {
    // Group sizes, then the start of each group, then the members.
    uint8_t fill[kSlots] = {};
    for (size_t i = 0; i < kFormCount; ++i) ++slots_[Claim(LeadOf(kStatementForms[i].keyword))].count;
    uint8_t next = 0;
    for (Slot& s : slots_) {
      s.first = next;
      next = static_cast<uint8_t>(next + s.count);
    }
    for (size_t i = 0; i < kFormCount; ++i) {
      const size_t slot = Find(LeadOf(kStatementForms[i].keyword));
      order_[slots_[slot].first + fill[slot]++] = static_cast<uint8_t>(i);
    }
  }

  // Indexes into kStatementForms of the forms whose keyword begins with the
  // line's first character, in dispatch order.
  constexpr std::span<const uint8_t> FormsFor(Text line) const {
    const uint16_t lead = LeadOf(line);
    if (lead == 0) return {};
    for (size_t slot = Hash(lead);; slot = (slot + 1) % kSlots) {
      const Slot& s = slots_[slot];
      if (s.lead == lead) return std::span<const uint8_t>(order_.data() + s.first, s.count);
      if (s.lead == 0) return {};
    }
  }

 private:
  static constexpr size_t kSlots = 64;
  struct Slot {
    uint16_t lead = 0;
    uint8_t first = 0;
    uint8_t count = 0;
  };
  static constexpr size_t Hash(uint16_t lead) { return (lead * 40503u >> 10) % kSlots; }
  constexpr size_t Find(uint16_t lead) const {
    size_t slot = Hash(lead);
    while (slots_[slot].lead != lead) slot = (slot + 1) % kSlots;
    return slot;
  }
  constexpr size_t Claim(uint16_t lead) {
    size_t slot = Hash(lead);
    while (slots_[slot].lead != lead && slots_[slot].lead != 0) slot = (slot + 1) % kSlots;
    slots_[slot].lead = lead;
    return slot;
  }
  std::array<Slot, kSlots> slots_{};
  std::array<uint8_t, kFormCount> order_{};
};

inline constexpr DispatchIndex kDispatchIndex;

// A bitmap over a hash of the first four bytes of every keyword (all but 当
// have four or more). A line whose bit is clear cannot begin with a
// keyword; a set bit only sends the line on to the tests, so a collision
// costs time, never a wrong result. Lines beginning with 当 always go on to
// the trigger tests.
class LeadTable {
 public:
  constexpr LeadTable() {
    for (const StatementForm& f : kStatementForms) {
      if (f.keyword.size() < 4) continue;
      const uint32_t slot = Slot(Head(f.keyword));
      bits_[slot / 64] |= uint64_t{1} << (slot % 64);
    }
  }
  constexpr bool MayMatch(Text line) const {
    if (line.size() < 4) return line.size() >= 2 && line[0] == kWhen[0] && line[1] == kWhen[1];
    if (line[0] == kWhen[0] && line[1] == kWhen[1]) return true;
    const uint32_t slot = Slot(Head(line));
    return (bits_[slot / 64] >> (slot % 64)) & 1;
  }

 private:
  static constexpr int kBits = 12;
  static constexpr Text kWhen = "当";
  static constexpr uint32_t Head(Text t) {
    return static_cast<uint32_t>(static_cast<unsigned char>(t[0])) << 24 |
           static_cast<uint32_t>(static_cast<unsigned char>(t[1])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(t[2])) << 8 | static_cast<unsigned char>(t[3]);
  }
  static constexpr uint32_t Slot(uint32_t head) { return (head * 2654435761u) >> (32 - kBits); }
  std::array<uint64_t, (1 << kBits) / 64> bits_{};
};

inline constexpr LeadTable kLeads;

// False only when no keyword test of the dispatch order can pass for the line.
constexpr bool MayBeginKeyword(Text line) { return kLeads.MayMatch(line); }

// True when some keyword test of the dispatch order passes for the line.
bool MatchesAnyKeyword(Text line);

}  // namespace tamblo
