#include "check.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

#include "actions/display_statements.h"
#include "actions/input_statements.h"
#include "tools/input/encoding.h"
#include "interp/execute.h"
#include "reach.h"
#include "script/key_names.h"
#include "script/statement_forms.h"
#include "script/script_errors.h"
#include "script/statement_text.h"
#include "sections.h"
#include "sysops/windows_processes.h"
#include "tools/os/tool_platform.h"
#include "ui/information_dialog.h"

namespace tamblo {

namespace {

// The messages of findings.h, as Add<F::...> names them.
using F = FindingId;

std::string Quote(Text t) { return "“" + std::string(t) + "”"; }

bool IsDigits(Text t, size_t n) {
  if (t.size() != n) return false;
  for (char c : t) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

int Num(Text t) { return std::stoi(std::string(t)); }

// "hh:mm:ss" with hours 00..23 and minutes and seconds 00..59.
bool ValidClock(Text t) {
  if (t.size() != 8 || t[2] != ':' || t[5] != ':') return false;
  if (!IsDigits(t.substr(0, 2), 2) || !IsDigits(t.substr(3, 2), 2) || !IsDigits(t.substr(6, 2), 2)) return false;
  return Num(t.substr(0, 2)) <= 23 && Num(t.substr(3, 2)) <= 59 && Num(t.substr(6, 2)) <= 59;
}

// "yyyy-MM-dd hh:mm:ss" naming a real date.
bool ValidDateTime(Text t) {
  if (t.size() != 19 || t[4] != '-' || t[7] != '-' || t[10] != ' ') return false;
  if (!IsDigits(t.substr(0, 4), 4) || !IsDigits(t.substr(5, 2), 2) || !IsDigits(t.substr(8, 2), 2)) return false;
  return IsRealDate(Num(t.substr(0, 4)), Num(t.substr(5, 2)), Num(t.substr(8, 2))) && ValidClock(t.substr(11));
}

bool ValidColourText(Text t) {
  if (t.size() != 6) return false;
  for (char c : t) {
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

// The words of a list as the messages quote them: “a”、“b”或“c”.
std::string WordList(std::span<const FormWord> words) {
  std::string out;
  for (size_t i = 0; i < words.size(); ++i) {
    if (i > 0) out += i + 1 == words.size() ? "或" : "、";
    out += Quote(words[i].text);
  }
  return out;
}

Text TriggerWord(TriggerAction action) { return kTriggerActions[static_cast<size_t>(action)].text; }

// 停止运行脚本 ends a run as a statement, but in a trigger line only its
// 运行脚本 is seen (the stop word there is 停止脚本运行).
constexpr Text kStopLookalike = FormOf(FormId::StopScript).keyword;

// The sense the reference gives for "act when the condition fails" (the
// runner takes any text but 符合条件 so).
constexpr Text kConditionFails = "不符合条件";

// A section's lines as the package holds them: the lint reads them in place
// (a copy of every section would cost a heap string per line). The
// runner's own list, with its label index, is made only when a line looks a
// label up, so that the answer is the runner's.
class SectionLines {
 public:
  SectionLines(const ScriptPackage& pkg, const SectionSpan& span) : pkg_(pkg), span_(span) {}
  int Count() const { return span_.endLine - span_.firstLine + 1; }
  Text At(int position) const { return pkg_.Line(span_.firstLine + position); }
  int FindLabel(Text name) const {
    if (!list_) list_ = pkg_.ExtractSection(span_.name);
    return Interpreter::FindLabelLine(*list_, name);
  }

 private:
  const ScriptPackage& pkg_;
  const SectionSpan& span_;
  mutable std::optional<ScriptSection> list_;
};

class Checker {
 public:
  explicit Checker(const ScriptPackage& pkg) : pkg_(pkg) {}

  // The header's findings, and T003 when `sections` has no main section.
  void CheckHeaderAndMain(const std::vector<SectionSpan>& sections) {
    CheckHeader();
    if (sections.empty() || sections[0].name != std::string(pkg_.PackageName())) {
      Add<F::NoMainSection>(1, pkg_.PackageName());
    }
  }

  // The sections [first, last) of `sections`, in that order.
  void CheckSections(const std::vector<SectionSpan>& sections, size_t first, size_t last) {
    for (size_t k = first; k < last; ++k) {
      const SectionSpan& s = sections[k];
      // Only the main section's own run restarts on 运行脚本[]; it is the
      // first section the runner finds, by line 1 itself.
      inMain_ = k == 0 && s.nameLine == 1;
      CheckSection(s);
    }
  }

  // The two checks of every line of [first, last), in one walk; the
  // findings of a line keep their order (the long line's before its safety
  // rating). True when one of the lines is unsafe.
  bool CheckLines(int first, int last) {
    bool unsafe = false;
    for (int i = first; i < last; ++i) {
      if (pkg_.RawLineLength(i) > kMaxLineBytes) Add<F::LineTooLong>(i);
      if (LineIsUnsafe(pkg_.Line(i))) {
        unsafe = true;
        Add<F::UnsafeLine>(i);
      }
    }
    return unsafe;
  }

  // The rating of a package none of whose lines is unsafe.
  static Finding SafeRating() { return MakeFinding<F::SafeScript>(0); }

  std::vector<Finding> TakeFindings() { return std::exchange(findings_, {}); }

 private:
  // A finding of message `id`, its slots filled by `values` (texts).
  template <FindingId id, class... Values>
  void Add(int line, const Values&... values) {
    Finding& f = findings_.emplace_back(MakeFinding<id>(line, values...));
    (void)(Place(f, values) || ...);
  }

  // Gives `f` the place of `value` when it is a piece of the finding's
  // line; true then. Slots filled with other texts (counts, names the check
  // makes) leave the finding on its whole line.
  template <class Value>
  bool Place(Finding& f, const Value& value) const {
    if constexpr (std::is_same_v<Value, Text>) {
      const Text line = pkg_.Line(f.line);
      const std::less_equal<const char*> le;
      if (value.empty() || line.empty() || !le(line.data(), value.data()) ||
          !le(value.data() + value.size(), line.data() + line.size()))
        return false;
      f.column = static_cast<int>(value.data() - line.data());
      f.length = static_cast<int>(value.size());
      return true;
    } else {
      return false;
    }
  }

  void CheckHotkey(Text text, bool start) {
    const char* which = start ? "启动热键" : "停止热键";
    const HotkeyText split = SplitHotkeyText(text);
    if (!split.hasPlus) {
      if (text == kNoHotkey || (start && text == kAutoStart)) return;
      if (text.empty()) {
        Add<F::HotkeyEmpty>(0, which);
        return;
      }
      if (KeyNameToVk(text) == kNoKeyCode) Add<F::HotkeyNoKeyName>(0, which, text);
      if (!start && text == kAutoStart) Add<F::StopHotkeyAutoStart>(0);
      return;
    }
    const Text modifier = split.modifier;
    const Text key = split.key;
    if (start && modifier == kAutoStart) {
      Add<F::AutoStartWithPlus>(0);
      return;
    }
    if (ModifierNameToFlag(modifier) == kNoModifierFlag) Add<F::HotkeyModifierInvalid>(0, which, modifier);
    if (PositionOf(key, "+") != 0) {
      Add<F::HotkeyTwoModifiers>(0, which, text, key);
    } else if (KeyNameToVk(key) == kNoKeyCode) {
      Add<F::HotkeyKeyInvalid>(0, which, key);
    }
  }

  void CheckHeader() {
    const Text header = pkg_.Line(0);
    const bool hasStop = PositionOf(header, "<") != 0 && PositionOf(header, ">") != 0;
    if (PositionOf(header, "[") == 0) Add<F::HeaderNotBracketed>(0);
    if (!hasStop) {
      // Without "<" and ">" the stop text is cut from the rest of the line.
      const Text stop = pkg_.StopHotkeyText();
      if (RegisteredHotkey(stop, false).registers) {
        Add<F::StopPartMissing>(0, stop);
      } else {
        Add<F::StopPartMissingNoHotkey>(0, stop);
      }
    }
    CheckHotkey(pkg_.StartHotkeyText(), true);
    if (hasStop) CheckHotkey(pkg_.StopHotkeyText(), false);
    CheckHotkeyClashes();
  }

  // Alt+P is registered first, then the start hotkey, then the stop hotkey:
  // a hotkey equal to one registered before it cannot be registered.
  void CheckHotkeyClashes() {
    const HotkeyKeys start = RegisteredHotkey(pkg_.StartHotkeyText(), true);
    const HotkeyKeys stop = RegisteredHotkey(pkg_.StopHotkeyText(), false);
    const auto isAltP = [](const HotkeyKeys& keys) { return keys.modifiers == 1 && keys.vk == 80; };
    if (start.registers && isAltP(start)) Add<F::StartHotkeyIsAltP>(0);
    if (stop.registers && isAltP(stop)) Add<F::StopHotkeyIsAltP>(0);
    if (start.registers && stop.registers && start.modifiers == stop.modifiers && start.vk == stop.vk && !isAltP(start))
      Add<F::StartHotkeyIsStop>(0);
  }

  void CheckTarget(int line, int32_t target, int count, const char* what) {
    if (target < 1 || target > count) {
      Add<F::JumpOutsideSection>(line, what, std::to_string(target), std::to_string(count));
    } else if (target == count) {
      Add<F::JumpToEndLine>(line, what);
    }
  }

  void CheckJumpAction(int line, Text text, const SectionLines& list) {
    int32_t target;
    if (!TryTextToInteger(SquareText(text), target)) {
      Add<F::JumpLineNotInteger>(line, SquareText(text));
      return;
    }
    CheckTarget(line, target, list.Count(), "跳到");
  }

  void CheckSubScriptName(int line, Text name) {
    if (name.empty()) return;
    if (Trimmed(name).empty()) {
      Add<F::SectionNameBlank>(line, name);
      return;
    }
    if (Trimmed(name) != name) {
      Add<F::SectionNameSpaced>(line, name);
      return;
    }
    if (!pkg_.FindSection(name)) {
      Add<F::NoSuchSection>(line, name);
    } else if (callLine_ < 0) {
      callLine_ = line;
    }
  }

  void CheckRange(int line, Text rect, bool statement) {
    try {
      const RangeRect r = RangeBounds(rect);
      const int32_t x0 = r.left, y0 = r.top, x1 = r.right, y1 = r.bottom;
      if (statement) {
        if (std::max(x0, 0) > std::min(x1, 1999) || std::max(y0, 0) > std::min(y1, 1999))
          Add<F::RangeWithoutPoints>(line, rect);
      } else if (x0 == x1 || y0 == y1) {
        Add<F::RangeWithoutArea>(line, rect);
      }
    } catch (const ConversionError&) {
      Add<F::RangeMalformed>(line, rect);
    }
  }

  void CheckPoint(int line, Text point, const char* what) {
    try {
      SplitPointText(point);
    } catch (const ConversionError&) {
      Add<F::PointMalformed>(line, what, point);
    }
  }

  // Windows matches a pattern against the short (8.3) names too, whose
  // extension is cut to three characters: "*.htm" also deletes "x.html".
  void CheckDeletePattern(int line, Text path) {
    const Text name = FileNamePart(path);
    if (name.find_first_of("*?") == Text::npos) return;
    const size_t dot = name.rfind('.');
    if (dot == Text::npos || name.size() - dot - 1 != 3) return;
    Add<F::ShortNameWildcard>(line, path);
  }

  void CheckTrigger(int line, Text text, const SectionLines& list) {
    const Text run = TriggerWord(TriggerAction::RunScript), toLine = TriggerWord(TriggerAction::JumpToLine),
               toLabel = TriggerWord(TriggerAction::JumpToLabel);
    if (ContainsTest(text, kStopLookalike)) {
      // Without brackets the name is the whole line, and the lookup finds
      // that line (or an equal one before it) as a section's name.
      const Text name = SquareText(text);
      const std::optional<ScriptPackage::Bounds> called = Trimmed(name).empty() ? std::nullopt : pkg_.FindSection(name);
      if (!called) {
        Add<F::StopLookalikeFindsNothing>(line, name);
      } else if (name == text) {
        Add<F::StopLookalikeRunsWholeLine>(line, std::to_string(called->first));
      } else {
        Add<F::StopLookalikeCallsSection>(line, name);
      }
      if (called && callLine_ < 0) callLine_ = line;
    }
    if (ContainsTest(text, toLine)) CheckJumpAction(line, text, list);
    if (ContainsTest(text, toLabel) && list.FindLabel(SquareText(text)) == 0 && !ContainsTest(text, toLine))
      Add<F::TriggerLabelMissing>(line, SquareText(text));
    if (ContainsTest(text, run) && !ContainsTest(text, kStopLookalike)) {
      if (SquareText(text).empty()) Add<F::TriggerRestart>(line);
      CheckSubScriptName(line, SquareText(text));
    }
  }

  // The forms whose handlers the dispatcher runs for a line, as it finds them.
  struct Passing {
    bool runs[kFormCount] = {};
    bool any = false;
    bool mouse = false;  // one of the forms 单击鼠标左键 .. 双击鼠标左键
    bool Is(FormId id) const { return runs[static_cast<size_t>(id)]; }
  };
  static Passing FormsPassing(Text text) {
    Passing p;
    for (const uint8_t index : kDispatchIndex.FormsFor(text)) {
      if (!PassesKeywordTest(kStatementForms[index], text)) continue;
      p.runs[index] = p.any = true;
      p.mouse = p.mouse || (index >= static_cast<size_t>(FormId::LeftClick) &&
                            index <= static_cast<size_t>(FormId::LeftDoubleClick));
    }
    return p;
  }

  // The key and action of a line the 键盘 handler runs, looked up once for
  // the check and the press tracking.
  struct KeyLine {
    bool keyboard = false;
    int32_t vk = kNoKeyCode;
    const FormWord* action = nullptr;
  };
  static KeyLine KeyLineOf(Text text, const Passing& passing) {
    // 键盘鼠标锁定 also passes the test of 键盘, whose handler then sends nothing.
    if (!passing.Is(FormId::Keyboard) || passing.Is(FormId::LockInput)) return {};
    return {true, KeyNameToVk(SquareText(text)), FindWord(kKeyboardActions, KeyboardActionText(text))};
  }

  void CheckStatement(int line, Text text, int position, const SectionLines& list, const Passing& passing,
                      const KeyLine& key) {
    const int count = list.Count();
    auto is = [&](FormId id) { return passing.Is(id); };
    if (!passing.any) {
      if (PrefixTest(text, FormOf(FormId::TrimMemory).keyword)) {
        Add<F::TrimMemoryNotAlone>(line);
      } else {
        Add<F::NoKeyword>(line);
      }
      return;
    }
    // StatementEnd moves the end only for a line with both "^" and "■"; most
    // lines have no "^", and then neither search of StatementEnd is needed.
    const bool labelled = text.find('^') != Text::npos && PositionOf(text, kLabelEndMark) != 0;
    const int end = labelled ? StatementEnd(text) : static_cast<int>(text.size());
    if (labelled && !(text.size() >= 2 && text.substr(text.size() - 2) == kLabelEndMark))
      Add<F::LabelMarksInside>(line);
    if (is(FormId::Delay)) {
      bool unit = false;
      for (const FormWord& d : kDelayUnits) {
        if (!SuffixTest(text, end, d.text)) continue;
        unit = true;
        int64_t v;
        if (!TryTextToInteger64(SquareText(text), v)) {
          Add<F::DelayNotInteger>(line, SquareText(text));
          continue;
        }
        const int64_t ms = int64_t{static_cast<int32_t>(static_cast<uint32_t>(v))} * d.value;
        if (ms > INT32_MAX || ms < INT32_MIN || v != static_cast<int32_t>(v)) Add<F::DelayWraps>(line);
      }
      if (!unit) Add<F::DelayUnitUnknown>(line, WordList(kDelayUnits));
    }
    if (is(FormId::JumpToLine)) CheckJumpAction(line, text, list);
    if (is(FormId::JumpToLabel) && list.FindLabel(SquareText(text)) == 0) Add<F::LabelMissing>(line, SquareText(text));
    if (is(FormId::RepeatBack)) {
      int32_t n, target;
      if (!TryTextToInteger(SquareText(text), n)) Add<F::RepeatCountNotInteger>(line, SquareText(text));
      if (!TryTextToInteger(ParenText(text), target)) {
        Add<F::RepeatLineNotInteger>(line, ParenText(text));
      } else {
        CheckTarget(line, target, count, "返回到");
        repeats_.push_back({line, position, target - 1});
      }
    }
    if (is(FormId::RunScript)) {
      const Text name = SquareText(text);
      if (!name.empty()) {
        CheckSubScriptName(line, name);
      } else if (!inMain_ && callLine_ >= 0) {
        // A sub-script's name is cleared when a sub-script it called returns;
        // from then on 运行脚本[] restarts this one, which calls again.
        Add<F::SubScriptRestartLoops>(line, std::to_string(callLine_ + 1));
      } else if (!inMain_) {
        Add<F::SubScriptRestart>(line);
      }
    }
    if (key.keyboard) {
      if (key.vk == kNoKeyCode)
        Add<F::KeyNameUnknown>(line, SquareText(text));
      else if (key.vk == 0)
        Add<F::AnykeySent>(line);
      if (key.action == nullptr) Add<F::KeyActionMissing>(line, WordList(kKeyboardActions));
    }
    if (is(FormId::MoveCursor)) CheckPoint(line, SquareText(text), "鼠标移至");
    if (is(FormId::OffsetCursor)) CheckPoint(line, SquareText(text), "鼠标偏移");
    if (is(FormId::Range)) CheckRange(line, ParenText(text), true);
    if (is(FormId::TitleWindow)) {
      bool verb = false;
      for (const FormWord& v : kWindowVerbs) verb = verb || SuffixTest(text, end, v.text);
      if (!verb) Add<F::WindowVerbNotLast>(line);
    }
    if (is(FormId::VolumeUp) || is(FormId::VolumeDown)) {
      const Text speed = SquareText(text);
      if (FindWord(kVolumeSpeeds, speed) == nullptr) Add<F::VolumeSpeedUnknown>(line, speed, WordList(kVolumeSpeeds));
    }
    if (is(FormId::DeleteFiles)) {
      CheckDeletePattern(line, SquareText(text));
      const Text path = SquareText(text);
      const PathForms forms = ClassifyPath(path);
      if (forms.relative) Add<F::RelativeDeletePath>(line, path);
      if (forms.everyDrive && forms.wildcard) {
        Add<F::EveryDriveWildcardDelete>(line, path);
      } else if (forms.everyDrive) {
        Add<F::EveryDriveDelete>(line, path);
      } else if (forms.wildcard) {
        Add<F::WildcardDelete>(line, path);
      }
    }
    if (is(FormId::OpenFile)) {
      const Text file = SquareText(text);
      if (file.size() >= 3) {
        std::string ext(file.substr(file.size() - 3));
        for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (ext == "lnk" && file.substr(file.size() - 3) != "lnk") Add<F::LinkExtensionNotLowercase>(line);
      }
    }
    if (is(FormId::Splash)) {
      const Text duration = SplashDurationText(text);
      int32_t ms;
      if (!TryTextToInteger(duration, ms)) Add<F::SplashDurationNotInteger>(line, duration);
    }
    if (is(FormId::Beep)) {
      int32_t v;
      if (!TryTextToInteger(SquareText(text), v) || !TryTextToInteger(ParenText(text), v))
        Add<F::BeepNotIntegers>(line);
    }
    // 当单击 and 当时间 lines also pass the test of 当, whose handler then finds no condition kind.
    if (is(FormId::KeyTrigger)) {
      if (KeyNameToVk(ParenText(text)) == kNoKeyCode) Add<F::TriggerKeyUnknown>(line, ParenText(text));
      CheckTrigger(line, text, list);
    } else if (is(FormId::TimeTrigger)) {
      const Text when = ParenText(text);
      const bool daily = ContainsTest(text, kTimeDaily), weekly = ContainsTest(text, kTimeWeekly);
      if ((daily || weekly) && !ValidClock(when)) Add<F::ClockNeverMatches>(line, when);
      if (weekly) {
        const Text day = WeekdayText(text);
        if (day.size() != 1 || day[0] < '1' || day[0] > '7') Add<F::WeekdayInvalid>(line, day);
      }
      if (!daily && !weekly && !ValidDateTime(when)) Add<F::DateNeverMatches>(line, when);
      CheckTrigger(line, text, list);
    } else if (is(FormId::Condition)) {
      const Text kindText = AngleParenText(text);
      const FormWord* kind = FindWord(kConditionKinds, kindText);
      if (kind == nullptr) {
        Add<F::ConditionKindInvalid>(line, kindText);
        return;
      }
      // Only the exact sense 符合条件 acts when the condition holds; any
      // other text, a misspelt one too, acts when it does not.
      const Text sense = AngleText(text);
      if (!sense.empty() && sense != kConditionHolds && sense != kConditionFails)
        Add<F::ConditionSenseMisspelt>(line, sense);
      const auto k = static_cast<ConditionKind>(kind->value);
      if (k == ConditionKind::PointColour || k == ConditionKind::RangeColour) {
        if (!ValidColourText(BraceText(text))) Add<F::ColourNeverMatches>(line, BraceText(text));
        if (k == ConditionKind::PointColour && Trimmed(ParenText(text)) != kCurrentPoint)
          CheckPoint(line, ParenText(text), "点坐标");
        if (k == ConditionKind::RangeColour) CheckRange(line, ParenText(text), false);
      }
      CheckTrigger(line, text, list);
    }
  }

  void CheckSection(const SectionSpan& s) {
    const SectionLines list(pkg_, s);
    const int count = list.Count();
    repeats_.clear();
    if (count == 1) Add<F::SectionEmpty>(s.nameLine, s.name);
    const Text endText = list.At(count - 1);
    if (endText != kEndLine) Add<F::EndLineNotExact>(s.endLine);
    held_.clear();
    callLine_ = -1;
    bool afterTyping = false;  // the line run before this one typed text
    for (int p = 0; p + 1 < count; ++p) {
      const int line = s.firstLine + p;
      const Text text = list.At(p);
      if (Trimmed(text).empty() || PrefixTest(text, kCommentMark) || PrefixTest(text, kLabelLineMark)) continue;
      if (p == 0) {
        if (MatchesAnyKeyword(text)) Add<F::FirstLineSkipped>(line);
        continue;
      }
      const Passing passing = FormsPassing(text);
      const KeyLine key = KeyLineOf(text, passing);
      // The paste is a Ctrl+V the target reads later: the next clipboard
      // text or key press must wait until it has.
      if (afterTyping && (passing.Is(FormId::TypeText) || key.keyboard))
        Add<F::TypingOverrunsPaste>(line, passing.Is(FormId::TypeText) ? "再次输入文字" : "按键");
      if (passing.any) afterTyping = passing.Is(FormId::TypeText);
      CheckStatement(line, text, p, list, passing, key);
      TrackPresses(line, text, passing, key);
    }
    for (const auto& [what, line] : held_) {
      Add<F::HeldAtSectionEnd>(line, what);
    }
    // Nested repetitions share one counter: an outer loop around an inner one never ends.
    // The repetitions are in line order, so the inner candidates of an outer
    // one (lines target..outer-1) are one run of the list, found by halving,
    // not by testing every pair of repetitions.
    for (auto outer = repeats_.begin(); outer != repeats_.end(); ++outer) {
      auto inner = std::lower_bound(repeats_.begin(), outer, outer->target,
                                    [](const Repeat& r, int target) { return r.position < target; });
      for (; inner != outer; ++inner) {
        if (outer->target <= inner->target) {
          Add<F::NestedRepeats>(outer->line, std::to_string(inner->line + 1));
          break;
        }
      }
    }
  }

  // Presses and releases in line order; what is left pressed when the
  // section ends stays down on the desktop after the run.
  // A release with nothing held changes nothing: most lines end here,
  // before any name is built.
  void TrackPresses(int line, Text text, const Passing& passing, const KeyLine& key) {
    if (!passing.any) return;
    if (key.keyboard) {
      if (key.vk == kNoKeyCode || key.action == nullptr) return;
      const bool press = static_cast<KeyAction>(key.action->value) == KeyAction::Press;
      if (!press && held_.empty()) return;
      const std::string what = "键" + Quote(SquareText(text));
      if (press) {
        held_[what] = line;
      } else {
        held_.erase(what);
      }
      return;
    }
    if (passing.Is(FormId::TypeText) && !held_.empty()) {
      held_.erase("键" + Quote("CONTROL"));  // the paste lets go of Ctrl and V
      held_.erase("键" + Quote("V"));
    }
    if (!passing.mouse) return;
    for (auto i = static_cast<size_t>(FormId::LeftClick); i <= static_cast<size_t>(FormId::LeftDoubleClick); ++i) {
      const StatementForm& form = kStatementForms[i];
      if (!passing.Is(form.id)) continue;
      const auto action = static_cast<MouseAction>(form.value);
      const bool left = action == MouseAction::LeftClick || action == MouseAction::LeftDown ||
                        action == MouseAction::LeftUp || action == MouseAction::LeftDoubleClick;
      const char* button = left ? "鼠标左键" : "鼠标右键";
      if (action == MouseAction::LeftDown || action == MouseAction::RightDown)
        held_[button] = line;
      else if (!held_.empty())
        held_.erase(button);
    }
  }

  struct Repeat {
    int line;      // package line
    int position;  // in the list
    int target;    // position jumped to
  };

  const ScriptPackage& pkg_;
  std::vector<Finding> findings_;
  bool inMain_ = false;  // the section being checked is the main section
  int callLine_ = -1;    // the first line of the section that calls a sub-script, or -1
  std::vector<Repeat> repeats_;
  std::map<std::string, int> held_;  // what is held down, and the line that pressed it
};

}  // namespace

std::string FindingLine(const std::string& path, const Finding& finding) {
  std::string line = path + ":" + std::to_string(finding.line + 1) + ": ";
  AppendGbkAsUtf8(LevelName(finding.level), line);
  line += " " + finding.code + ": ";
  AppendGbkAsUtf8(finding.message, line);
  return line + "\n";
}

namespace {
constexpr int kMaxParts = 64;  // more threads than this would only wait for processors
}  // namespace

std::vector<Finding> CheckPackage(const ScriptPackage& package, int parts) {
  Checker head(package);
  const std::vector<SectionSpan> sections = ListSections(package);
  head.CheckHeaderAndMain(sections);
  // Each part takes a run of sections of about equal lines and an equal run
  // of the package lines. The findings are joined in part order, the
  // sections' before the lines', which is the order of one walk of all
  // sections and then all lines: the sorted result is the same for any
  // number of parts.
  parts = std::clamp(std::min(parts, package.Count()), 1, kMaxParts);
  size_t sectionLines = 0;
  for (const SectionSpan& s : sections) sectionLines += static_cast<size_t>(s.endLine - s.nameLine + 1);
  std::vector<size_t> sectionCut{0};
  size_t seen = 0;
  for (size_t k = 0; k < sections.size() && sectionCut.size() < static_cast<size_t>(parts); ++k) {
    seen += static_cast<size_t>(sections[k].endLine - sections[k].nameLine + 1);
    if (seen * static_cast<size_t>(parts) >= sectionLines * sectionCut.size()) sectionCut.push_back(k + 1);
  }
  while (sectionCut.size() <= static_cast<size_t>(parts)) sectionCut.push_back(sections.size());
  struct Part {
    std::vector<Finding> sectionFindings, lineFindings;
    bool unsafe = false;
  };
  std::vector<Part> done(static_cast<size_t>(parts));
  const auto lineCut = [&](int k) { return static_cast<int>(int64_t{package.Count()} * k / parts); };
  const auto run = [&](int k) {
    Checker c(package);
    c.CheckSections(sections, sectionCut[static_cast<size_t>(k)], sectionCut[static_cast<size_t>(k) + 1]);
    Part& part = done[static_cast<size_t>(k)];
    part.sectionFindings = c.TakeFindings();
    part.unsafe = c.CheckLines(lineCut(k), lineCut(k + 1));
    part.lineFindings = c.TakeFindings();
  };
  if (parts == 1) {
    run(0);
  } else {
    RunJobs(parts, run);
  }
  std::vector<Finding> findings = head.TakeFindings();
  bool unsafe = false;
  for (Part& p : done) {
    findings.insert(findings.end(), std::make_move_iterator(p.sectionFindings.begin()),
                    std::make_move_iterator(p.sectionFindings.end()));
  }
  for (Part& p : done) {
    findings.insert(findings.end(), std::make_move_iterator(p.lineFindings.begin()),
                    std::make_move_iterator(p.lineFindings.end()));
    unsafe = unsafe || p.unsafe;
  }
  if (!unsafe) findings.push_back(Checker::SafeRating());
  std::stable_sort(findings.begin(), findings.end(),
                   [](const Finding& a, const Finding& b) { return a.line < b.line; });
  return findings;
}

std::vector<Finding> CheckPackage(const ScriptPackage& package) {
  // Below some hundred thousand lines a check takes milliseconds, and
  // threads would only add their start-up. Above, a part per processor, at
  // most 4: the lint is about half of a large check, the rest is reading.
  constexpr int kLinesPerPart = 100000;
  const int parts = std::min({ProcessorCount(), 4, std::max(1, package.Count() / kLinesPerPart)});
  return CheckPackage(package, parts);
}

}  // namespace tamblo
