/*
 * Turns coordinates, colours, titles and names into script statements, trusting none of them until
 * the text has been parsed back. A caller turns a UTF-8 title or process name into code page 936
 * with ScriptName first and hands the result to the other builders. A builder screens its
 * arguments, joins table keywords and argument texts into a string, and compares what the runner's
 * extraction functions get out of that string with what went in. Failures do not leave as
 * exceptions here: a ConversionError from reading numbers back becomes a refusal. No state is kept
 * between calls.
 */
#include "statement_lines.h"

#include <algorithm>
#include <cstdio>

#include "actions/input_statements.h"
#include "actions/screen_colour.h"
#include "script/script_errors.h"
#include "script/statement_forms.h"
#include "script/script_package.h"
#include "script/statement_text.h"
#include "tools/input/encoding.h"

namespace tamblo {

namespace {

// Every keyword and word comes from the runner's table of forms, so a line
// made here is dispatched to the form it was made for; only the brackets
// and letters of the argument texts, which the table does not hold, are
// spelled here. An empty word would be a list without the value asked for.
constexpr Text kMoveKeyword = FormOf(FormId::MoveCursor).keyword;
constexpr Text kOffsetKeyword = FormOf(FormId::OffsetCursor).keyword;
constexpr Text kTitleWindowKeyword = FormOf(FormId::TitleWindow).keyword;
constexpr Text kLocateKeyword = FormOf(FormId::LocateWindow).keyword;
constexpr Text kRangeKeyword = FormOf(FormId::Range).keyword;
constexpr Text kConditionKeyword = FormOf(FormId::Condition).keyword;
constexpr Text kKillKeyword = FormOf(FormId::KillProcess).keyword;
constexpr Text kDelayKeyword = FormOf(FormId::Delay).keyword;
constexpr Text kTypeTextKeyword = FormOf(FormId::TypeText).keyword;
// The wait line pairs this word with the number 100, so the first entry of kDelayUnits has to stay
// the millisecond unit.
constexpr Text kMilliseconds = kDelayUnits[0].text;
constexpr Text kJumpToLabelAction = WordOf(kTriggerActions, TriggerAction::JumpToLabel);
constexpr Text kShowVerb = WordOf(kWindowVerbs, WindowVerb::Show);
constexpr Text kPointColourKind = WordOf(kConditionKinds, ConditionKind::PointColour);
constexpr Text kWindowTitleKind = WordOf(kConditionKinds, ConditionKind::WindowTitle);
constexpr Text kProcessKind = WordOf(kConditionKinds, ConditionKind::Process);
constexpr Text kRangeColourKind = WordOf(kConditionKinds, ConditionKind::RangeColour);
constexpr Text kStopAction = WordOf(kTriggerActions, TriggerAction::Stop);
static_assert(!kShowVerb.empty() && !kPointColourKind.empty() && !kStopAction.empty());
static_assert(!kWindowTitleKind.empty() && !kProcessKind.empty() && !kRangeColourKind.empty());

std::string Str(Text t) { return std::string(t); }

std::string PointText(int32_t x, int32_t y) { return "X" + std::to_string(x) + "Y" + std::to_string(y); }

// Compares numbers and not spelling: "X812Y455" has to split into 812 and 455. A text whose
// numbers do not convert counts as a mismatch, so callers have one failure to handle.
bool ReadsAsPoint(Text text, int32_t x, int32_t y) {
  int32_t rx = 0, ry = 0;
  try {
    const PointValue p = SplitPointText(text);
    rx = p.x;
    ry = p.y;
  } catch (const ConversionError&) {
    return false;
  }
  return rx == x && ry == y;
}

// The reason travels in the same field as a finished line would, so callers have to test ok before
// they use text.
StatementLine Refused(std::string why) { return {false, std::move(why)}; }

// A title or process name that a line can carry whole: the reason when it cannot.
const char* NameProblem(std::string_view name) {
  // Trimming serves only this test for a blank name; the builders put the name into the line with
  // its outer spaces kept, because the read-back compares it byte for byte.
  if (Trimmed(name).empty()) return "名字是空的：按它找不到窗口或进程";
  if (name.find('\r') != std::string_view::npos || name.find('\n') != std::string_view::npos)
    return "名字里有换行：写不成一行";
  // Both marks make the line a label line: its statement ends before "^",
  // inside the name, and the line becomes a jump target.
  if (name.find('^') != std::string_view::npos && name.find(kLabelEndMark) != std::string_view::npos)
    return "名字里同时有“^”和“■”：运行器会把这一行当作标签行，从“^”处截断";
  return nullptr;
}

// The checks every finished line passes: the runner reads at most
// kMaxLineBytes of a line.
StatementLine Finished(std::string line) {
  // The limit counts bytes without a line ending, and a line of exactly kMaxLineBytes passes.
  if (line.size() > kMaxLineBytes)
    return Refused("这一行有 " + std::to_string(line.size()) + " 字节：运行器只读每行的前 " +
                   std::to_string(kMaxLineBytes) + " 字节");
  return {true, std::move(line)};
}

// A condition line as the runner reads it: the kind between ">" and "(",
// "符合条件" between the first "<" and the last ">", the argument between
// the first "(" and the last ")".
bool ReadsAsCondition(Text line, Text kind, Text argument) {
  // A title "a)b" passes, since the last ")" is still the one the builder added. A title "a>b"
  // fails: the last ">" now lies inside the title, so the angle text runs on past 符合条件.
  return AngleText(line) == kConditionHolds && AngleParenText(line) == kind && ParenText(line) == argument;
}

}  // namespace

StatementLine ScriptName(std::string_view utf8) {
  std::string gbk;
  size_t bad = 0;
  // On success text holds the converted name alone, not a statement; it is meant as an argument
  // for the builders below.
  if (Utf8ToGbk(utf8, gbk, bad)) return {true, gbk};
  // The refused character, shown as its code point (the reason is code page 936 text).
  uint32_t cp = static_cast<unsigned char>(utf8[bad]);
  // The lead byte tells the length of the UTF-8 sequence: from 0xF0 four bytes, from 0xE0 three,
  // from 0xC0 two, otherwise one.
  const size_t n = cp >= 0xF0 ? 4 : cp >= 0xE0 ? 3 : cp >= 0xC0 ? 2 : 1;
  // A sequence cut off by the end of the text is not decoded, which keeps the loop inside utf8;
  // the code shown is then the lead byte itself.
  if (n > 1 && bad + n <= utf8.size()) {
    // The mask keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07
    // for four. Each later byte adds six bits, so F0 9F 98 80 grows from 0 to 0x1F, 0x7D8 and
    // 0x1F600.
    cp &= 0x3F >> (n - 1);
    for (size_t i = 1; i < n; ++i) cp = (cp << 6) | (static_cast<unsigned char>(utf8[bad + i]) & 0x3F);
  }
  char code[16];
  snprintf(code, sizeof code, "U+%04X", cp);
  return Refused(std::string("名字里有代码页 936 没有的字（") + code +
                 "）：运行器按代码页 936 的名字查找，那个字成了“?”，找不到它");
}

StatementLine MoveToLine(int32_t x, int32_t y) {
  std::string line = Str(kMoveKeyword) + "[" + PointText(x, y) + "]";
  if (!ReadsAsPoint(SquareText(line), x, y)) return Refused("坐标读不回来");
  // The length check is left out because the only part that varies is the point, at most 24
  // characters for two 32-bit numbers.
  return {true, line};
}

StatementLine PointColourLine(int32_t x, int32_t y, uint32_t colour) {
  // A COLORREF uses the low 24 bits only; CLR_INVALID is 0xFFFFFFFF and so falls above the limit.
  if (colour > 0xFFFFFF) return Refused("这一点读不出颜色（在屏幕之外）");
  std::string line = Str(kConditionKeyword) + "<" + Str(kConditionHolds) + ">" + Str(kPointColourKind) + "(" +
                     PointText(x, y) + "){" + ColourText(colour) + "}" + Str(kStopAction);
  if (!ReadsAsPoint(ParenText(line), x, y) || BraceText(line) != ColourText(colour)) return Refused("坐标读不回来");
  return {true, line};
}

StatementLine WindowLine(std::string_view title) {
  if (const char* why = NameProblem(title)) return Refused(why);
  std::string line = Str(kTitleWindowKeyword) + "[" + std::string(title) + "]" + Str(kShowVerb);
  // Getting the title back is not enough: the verb must also stand right before the place where
  // the runner ends the statement, or the line would lose its action.
  if (SquareText(line) != title || !SuffixTest(line, StatementEnd(line), kShowVerb))
    return Refused("标题读不回来：运行器在别处截断它");
  return Finished(std::move(line));
}

StatementLine WindowExistsLine(std::string_view title) {
  if (const char* why = NameProblem(title)) return Refused(why);
  // Bytes count here, not characters, and a Chinese character takes two in code page 936. A title
  // of exactly kTitleBufferBytes - 1 bytes still passes.
  if (title.size() > static_cast<size_t>(kTitleBufferBytes - 1))
    return Refused("标题有 " + std::to_string(title.size()) + " 字节：运行器只比较窗口标题的前 " +
                   std::to_string(kTitleBufferBytes - 1) + " 字节，这个条件永远不成立");
  std::string line = Str(kConditionKeyword) + "<" + Str(kConditionHolds) + ">" + Str(kWindowTitleKind) + "(" +
                     std::string(title) + ")" + Str(kStopAction);
  if (!ReadsAsCondition(line, kWindowTitleKind, title)) return Refused("标题里的尖括号或圆括号让运行器在别处截断它");
  return Finished(std::move(line));
}

StatementLine ProcessExistsLine(std::string_view exeName) {
  if (const char* why = NameProblem(exeName)) return Refused(why);
  std::string line = Str(kConditionKeyword) + "<" + Str(kConditionHolds) + ">" + Str(kProcessKind) + "(" +
                     std::string(exeName) + ")" + Str(kStopAction);
  // The title buffer plays no part for process names, so apart from this read-back only the line
  // length in Finished limits them.
  if (!ReadsAsCondition(line, kProcessKind, exeName)) return Refused("进程名里的尖括号或圆括号让运行器在别处截断它");
  return Finished(std::move(line));
}

StatementLine KillProcessLine(std::string_view exeName) {
  if (const char* why = NameProblem(exeName)) return Refused(why);
  std::string line = Str(kKillKeyword) + "[" + std::string(exeName) + "]";
  if (SquareText(line) != exeName) return Refused("进程名读不回来：运行器在别处截断它");
  return Finished(std::move(line));
}

StatementLine WindowPointLines(std::string_view title, int32_t dx, int32_t dy) {
  if (const char* why = NameProblem(title)) return Refused(why);
  std::string locate = Str(kLocateKeyword) + "[" + std::string(title) + "]";
  // This line has to follow the locate line, because the offset counts from the window corner
  // where that one leaves the cursor.
  const std::string offset = Str(kOffsetKeyword) + "[" + PointText(dx, dy) + "]";
  if (SquareText(locate) != title) return Refused("标题读不回来：运行器在别处截断它");
  if (!ReadsAsPoint(SquareText(offset), dx, dy)) return Refused("坐标读不回来");
  // Only the locate line carries text of unknown length, so it alone goes through the length
  // check.
  StatementLine first = Finished(std::move(locate));
  if (!first.ok) return first;
  return {true, first.text + "\r\n" + offset};
}

StatementLine RangeLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const int32_t left = std::min(x1, x2), right = std::max(x1, x2);
  const int32_t top = std::min(y1, y2), bottom = std::max(y1, y2);
  // Overlap with the drawing range is enough. Corners -50 and 100 pass on an axis and are written
  // unclipped, while 2000 and 2100 are refused.
  if (right < 0 || left > kRangePointLimit || bottom < 0 || top > kRangePointLimit)
    return Refused("矩形在 0.." + std::to_string(kRangePointLimit) + " 之内没有点：运行器的范围语句只在其中取点");
  std::string line = Str(kRangeKeyword) + "(H" + std::to_string(left) + "I" + std::to_string(top) + "J" +
                     std::to_string(right) + "K" + std::to_string(bottom) + ")";
  const Text rect = ParenText(line);
  try {
    // The indexes 0 to 3 follow the letters H, I, J and K, that is left, top, right and bottom.
    // Corners (300,400) and (100,200) must read back as 100, 200, 300, 400.
    if (RangeBound(rect, 0) != left || RangeBound(rect, 1) != top || RangeBound(rect, 2) != right ||
        RangeBound(rect, 3) != bottom)
      return Refused("矩形读不回来");
  } catch (const ConversionError&) {
    return Refused("矩形读不回来");
  }
  return {true, line};
}

StatementLine RangeColourLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour) {
  if (colour > 0xFFFFFF) return Refused("这一点读不出颜色（在屏幕之外）");
  const int32_t left = std::min(x1, x2), right = std::max(x1, x2);
  const int32_t top = std::min(y1, y2), bottom = std::max(y1, y2);
  const std::string rect = "H" + std::to_string(left) + "I" + std::to_string(top) + "J" + std::to_string(right) + "K" +
                           std::to_string(bottom);
  std::string line = Str(kConditionKeyword) + "<" + Str(kConditionHolds) + ">" + Str(kRangeColourKind) + "(" + rect +
                     "){" + ColourText(colour) + "}" + Str(kMoveToFoundColour);
  try {
    const RangeRect r = RangeBounds(ParenText(line));
    // The text comparison shows that the runner cuts the argument where intended, and the four
    // bounds show that it also converts to the same numbers.
    if (!ReadsAsCondition(line, kRangeColourKind, rect) || BraceText(line) != ColourText(colour) || r.left != left ||
        r.top != top || r.right != right || r.bottom != bottom || !ContainsTest(line, kMoveToFoundColour))
      return Refused("矩形读不回来");
  } catch (const ConversionError&) {
    return Refused("矩形读不回来");
  }
  return Finished(std::move(line));
}

StatementLine WaitForWindowLines(std::string_view title, std::string_view label) {
  if (const char* why = NameProblem(title)) return Refused(why);
  // The label stands before the end mark in one line and between square brackets in the other, so
  // it may hold none of these delimiters. PositionOf gives 0 when the mark is absent.
  if (NameProblem(label) || label.find_first_of("[]^") != std::string_view::npos || PositionOf(label, kLabelEndMark))
    return Refused("标签名不能用");
  if (title.size() > static_cast<size_t>(kTitleBufferBytes - 1))
    return Refused("标题超过 " + std::to_string(kTitleBufferBytes - 1) + " 字节：运行器等不到这个窗口");
  // This line is the jump target, so the wait comes before the first look: even a window that is
  // already open costs one delay. The test line jumps back here while the window is missing, and
  // otherwise control falls through.
  const std::string delay =
      Str(kDelayKeyword) + "[100]" + Str(kMilliseconds) + "^" + std::string(label) + Str(kLabelEndMark);
  // Any angle text but 符合条件 is the negative condition.
  std::string test = Str(kConditionKeyword) + "<不" + Str(kConditionHolds) + ">" + Str(kWindowTitleKind) + "(" +
                     std::string(title) + ")" + Str(kJumpToLabelAction) + "[" + std::string(label) + "]";
  if (LabelText(delay) != label || SquareText(delay) != "100" || !SuffixTest(delay, StatementEnd(delay), kMilliseconds))
    return Refused("等待的延时行读不回来");
  // A "^" anywhere in the test line is refused, so a title with that mark alone fails here
  // although NameProblem lets it through.
  if (AngleText(test) == kConditionHolds || AngleParenText(test) != kWindowTitleKind || ParenText(test) != title ||
      SquareText(test) != label || PositionOf(test, "^") != 0)
    return Refused("标题里的括号或尖括号让运行器在别处截断它");
  StatementLine second = Finished(std::move(test));
  if (!second.ok) return second;
  return {true, delay + "\r\n" + second.text};
}

StatementLine TypeTextLine(std::string_view text) {
  // Only an empty text is refused; spaces alone are accepted, since they are something to type.
  if (text.empty()) return Refused("没有文字");
  if (text.find_first_of("\r\n") != std::string_view::npos) return Refused("文字里有换行：写不成一行");
  std::string line = Str(kTypeTextKeyword) + "[" + std::string(text) + "]";
  // The statement must reach to the last byte of the line, so that no tail of the text is cut off.
  if (SquareText(line) != text || StatementEnd(line) != static_cast<int>(line.size()))
    return Refused("文字读不回来：运行器在别处截断它");
  return Finished(std::move(line));
}

}  // namespace tamblo
