#include "statement_lines.h"

#include <algorithm>

#include "actions/input_statements.h"
#include "actions/screen_colour.h"
#include "script/script_errors.h"
#include "script/statement_forms.h"
#include "script/statement_text.h"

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
constexpr Text kShowVerb = WordOf(kWindowVerbs, WindowVerb::Show);
constexpr Text kPointColourKind = WordOf(kConditionKinds, ConditionKind::PointColour);
constexpr Text kStopAction = WordOf(kTriggerActions, TriggerAction::Stop);
static_assert(!kShowVerb.empty() && !kPointColourKind.empty() && !kStopAction.empty());

std::string Str(Text t) { return std::string(t); }

std::string PointText(int32_t x, int32_t y) { return "X" + std::to_string(x) + "Y" + std::to_string(y); }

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

StatementLine Refused(std::string why) { return {false, std::move(why)}; }

// A title that the runner reads back whole from 标题窗口[title]verb or 定位窗口[title].
const char* TitleProblem(std::string_view title) {
  if (Trimmed(title).empty()) return "窗口没有标题：按标题找不到它";
  if (title.find('\r') != std::string_view::npos || title.find('\n') != std::string_view::npos)
    return "标题里有换行：写不成一行";
  return nullptr;
}

}  // namespace

StatementLine MoveToLine(int32_t x, int32_t y) {
  std::string line = Str(kMoveKeyword) + "[" + PointText(x, y) + "]";
  if (!ReadsAsPoint(SquareText(line), x, y)) return Refused("坐标读不回来");
  return {true, line};
}

StatementLine PointColourLine(int32_t x, int32_t y, uint32_t colour) {
  if (colour > 0xFFFFFF) return Refused("这一点读不出颜色（在屏幕之外）");
  std::string line = Str(kConditionKeyword) + "<" + Str(kConditionHolds) + ">" + Str(kPointColourKind) + "(" +
                     PointText(x, y) + "){" + ColourText(colour) + "}" + Str(kStopAction);
  if (!ReadsAsPoint(ParenText(line), x, y) || BraceText(line) != ColourText(colour)) return Refused("坐标读不回来");
  return {true, line};
}

StatementLine WindowLine(std::string_view title) {
  if (const char* why = TitleProblem(title)) return Refused(why);
  std::string line = Str(kTitleWindowKeyword) + "[" + std::string(title) + "]" + Str(kShowVerb);
  // A title holding "^" and "■" moves the statement's end into it, and the
  // verb is then not found where the runner looks.
  if (SquareText(line) != title || !SuffixTest(line, StatementEnd(line), kShowVerb))
    return Refused("标题里同时有“^”和“■”：运行器会把它当作标签，动作词找不到");
  return {true, line};
}

StatementLine WindowPointLines(std::string_view title, int32_t dx, int32_t dy) {
  if (const char* why = TitleProblem(title)) return Refused(why);
  const std::string locate = Str(kLocateKeyword) + "[" + std::string(title) + "]";
  const std::string offset = Str(kOffsetKeyword) + "[" + PointText(dx, dy) + "]";
  if (SquareText(locate) != title) return Refused("标题读不回来");
  if (!ReadsAsPoint(SquareText(offset), dx, dy)) return Refused("坐标读不回来");
  return {true, locate + "\r\n" + offset};
}

StatementLine RangeLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const int32_t left = std::min(x1, x2), right = std::max(x1, x2);
  const int32_t top = std::min(y1, y2), bottom = std::max(y1, y2);
  if (right < 0 || left > kRangePointLimit || bottom < 0 || top > kRangePointLimit)
    return Refused("矩形在 0.." + std::to_string(kRangePointLimit) + " 之内没有点：运行器的范围语句只在其中取点");
  std::string line = Str(kRangeKeyword) + "(H" + std::to_string(left) + "I" + std::to_string(top) + "J" +
                     std::to_string(right) + "K" + std::to_string(bottom) + ")";
  const Text rect = ParenText(line);
  try {
    if (RangeBound(rect, 0) != left || RangeBound(rect, 1) != top || RangeBound(rect, 2) != right ||
        RangeBound(rect, 3) != bottom)
      return Refused("矩形读不回来");
  } catch (const ConversionError&) {
    return Refused("矩形读不回来");
  }
  return {true, line};
}

}  // namespace tamblo
