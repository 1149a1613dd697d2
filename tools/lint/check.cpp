#include "check.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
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

// A section's lines as the package holds them: the lint reads them in place
// (a copy of every section cost a heap string per line of 200 MB). The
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
      Add(1, Level::Error, "T003",
          "没有主脚本：找不到名为" + Quote(pkg_.PackageName()) +
              "（第 2 行）的段，或它后面没有“结束”行；启动热键按下后什么也不运行");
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
      if (pkg_.RawLineLength(i) > kMaxLineBytes)
        Add(i, Level::Warning, "T058", "这一行超过 4096 字节，运行时只读前 4096 字节");
      if (LineIsUnsafe(pkg_.Line(i))) {
        unsafe = true;
        Add(i, Level::Info, "T090", "安全评级：这一行使信息窗口显示“不安全”（关闭/重启计算机或删除文件）");
      }
    }
    return unsafe;
  }

  // The rating of a package none of whose lines is unsafe.
  static Finding SafeRating() { return {0, Level::Info, "T090", "安全评级：脚本语句安全"}; }

  std::vector<Finding> TakeFindings() { return std::exchange(findings_, {}); }

 private:
  void Add(int line, Level level, const char* code, std::string message) {
    findings_.push_back({line, level, code, std::move(message)});
  }

  void CheckHotkey(Text text, bool start) {
    const char* which = start ? "启动热键" : "停止热键";
    const HotkeyText split = SplitHotkeyText(text);
    if (!split.hasPlus) {
      if (text == kNoHotkey || (start && text == kAutoStart)) return;
      if (text.empty()) {
        Add(0, Level::Warning, "T041", std::string(which) + "为空：不会注册任何热键");
        return;
      }
      if (KeyNameToVk(text) == kNoKeyCode)
        Add(0, Level::Warning, "T041", std::string(which) + Quote(text) + "不是键名：这个热键永远不会到来");
      if (!start && text == kAutoStart)
        Add(0, Level::Warning, "T041", "停止热键“自启动”没有特殊含义，它只是一个无效的键名");
      return;
    }
    const Text modifier = split.modifier;
    const Text key = split.key;
    if (start && modifier == kAutoStart) {
      Add(0, Level::Warning, "T041", "“自启动”后面带有“+”：不会自动启动，而是把“自启动”当作修饰键注册（无效）");
      return;
    }
    if (ModifierNameToFlag(modifier) == kNoModifierFlag)
      Add(0, Level::Warning, "T041",
          std::string(which) + "的修饰键" + Quote(modifier) +
              "无效（只能是 CTRL、SHIFT 或 ALT）：这个热键永远不会到来");
    if (PositionOf(key, "+") != 0) {
      Add(0, Level::Warning, "T041",
          std::string(which) + Quote(text) + "有两个修饰键：只用第一个“+”分开，键名" + Quote(key) + "无效");
    } else if (KeyNameToVk(key) == kNoKeyCode) {
      Add(0, Level::Warning, "T041", std::string(which) + "的键名" + Quote(key) + "不是键名：这个热键永远不会到来");
    }
  }

  void CheckHeader() {
    const Text header = pkg_.Line(0);
    const bool hasStop = PositionOf(header, "<") != 0 && PositionOf(header, ">") != 0;
    if (PositionOf(header, "[") == 0)
      Add(0, Level::Warning, "T041", "第 1 行应为文件头 [启动热键]<停止热键>，例如 [CTRL+F5]<CTRL+F6>");
    if (!hasStop) {
      // Without "<" and ">" the stop text is cut from the rest of the line.
      const Text stop = pkg_.StopHotkeyText();
      Add(0, Level::Warning, "T044",
          "文件头没有 <停止热键> 部分（例如 [CTRL+F5]<CTRL+F6>，不要停止热键时写 <无>）：停止热键取的是" + Quote(stop) +
              (RegisteredHotkey(stop, false).registers ? std::string() : "，它不是热键，只有 Alt+P 能停止运行"));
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
    if (start.registers && isAltP(start))
      Add(0, Level::Warning, "T043", "启动热键就是紧急停止热键 Alt+P：它已被占用，无法注册，这个脚本永远不会启动");
    if (stop.registers && isAltP(stop))
      Add(0, Level::Warning, "T043", "停止热键就是紧急停止热键 Alt+P：它无法再注册一次（Alt+P 本来就会停止运行）");
    if (start.registers && stop.registers && start.modifiers == stop.modifiers && start.vk == stop.vk && !isAltP(start))
      Add(0, Level::Warning, "T043",
          "启动热键和停止热键相同：停止热键无法注册，按下它只会再启动一次（嵌套运行），只有 Alt+P 能停止");
  }

  void CheckTarget(int line, int32_t target, int count, const char* what) {
    if (target < 1 || target > count) {
      Add(line, Level::Error, "T030",
          std::string(what) + "第 " + std::to_string(target) + " 行超出本段（本段共 " + std::to_string(count) +
              " 行，含首行和“结束”行）：运行到这里会静默中止");
    } else if (target == count) {
      Add(line, Level::Error, "T030",
          std::string(what) + "本段的“结束”行：它会被当作普通行执行，随后读出段外，运行静默中止");
    }
  }

  void CheckJumpAction(int line, Text text, const SectionLines& list) {
    int32_t target;
    if (!TryTextToInteger(SquareText(text), target)) {
      Add(line, Level::Error, "T030", "跳到语句的行号" + Quote(SquareText(text)) + "不是整数：运行到这里会静默中止");
      return;
    }
    CheckTarget(line, target, list.Count(), "跳到");
  }

  void CheckSubScriptName(int line, Text name) {
    if (name.empty()) return;
    if (Trimmed(name).empty()) {
      Add(line, Level::Warning, "T005",
          "子脚本名" + Quote(name) + "只有空白：这一句什么也不运行（要从头重新运行主脚本，写“运行脚本[]”）");
      return;
    }
    if (Trimmed(name) != name) {
      Add(line, Level::Warning, "T005", "子脚本名" + Quote(name) + "前后有空白：名字按原样比较，永远找不到这个段");
      return;
    }
    if (!pkg_.FindSection(name))
      Add(line, Level::Warning, "T004", "没有名为" + Quote(name) + "的段（或它后面没有“结束”行）：这一句什么也不运行");
  }

  void CheckRange(int line, Text rect, bool statement) {
    try {
      const RangeRect r = RangeBounds(rect);
      const int32_t x0 = r.left, y0 = r.top, x1 = r.right, y1 = r.bottom;
      if (statement) {
        if (std::max(x0, 0) > std::min(x1, 1999) || std::max(y0, 0) > std::min(y1, 1999))
          Add(line, Level::Error, "T054", "范围" + Quote(rect) + "在 0..1999 之内没有点：运行到这里会静默中止");
      } else if (x0 == x1 || y0 == y1) {
        Add(line, Level::Warning, "T054", "范围" + Quote(rect) + "没有面积（右边和下边不含在内）：永远找不到颜色");
      }
    } catch (const ConversionError&) {
      Add(line, Level::Error, "T054",
          "范围" + Quote(rect) + "应写成 H左I上J右K下，且四个数都是整数：运行到这里会静默中止");
    }
  }

  void CheckPoint(int line, Text point, const char* what) {
    try {
      SplitPointText(point);
    } catch (const ConversionError&) {
      Add(line, Level::Error, "T055",
          std::string(what) + "的坐标" + Quote(point) + "应写成 X数Y数（大写 Y）：运行到这里会静默中止");
    }
  }

  // Windows matches a pattern against the short (8.3) names too, whose
  // extension is cut to three characters: "*.htm" also deletes "x.html".
  void CheckDeletePattern(int line, Text path) {
    const Text name = FileNamePart(path);
    if (name.find_first_of("*?") == Text::npos) return;
    const size_t dot = name.rfind('.');
    if (dot == Text::npos || name.size() - dot - 1 != 3) return;
    Add(line, Level::Warning, "T061",
        "通配符" + Quote(path) +
            "的扩展名正好三个字符：在 Windows 上它也匹配扩展名更长的文件（通过短文件名，例如 *.htm 也匹配 "
            "x.html），它们会一并被删除");
  }

  void CheckTrigger(int line, Text text, const SectionLines& list) {
    const Text run = TriggerWord(TriggerAction::RunScript), toLine = TriggerWord(TriggerAction::JumpToLine),
               toLabel = TriggerWord(TriggerAction::JumpToLabel);
    if (ContainsTest(text, kStopLookalike)) {
      // Without brackets the name is the whole line, and the lookup finds
      // that line (or an equal one before it) as a section's name.
      const Text name = SquareText(text);
      const std::optional<ScriptPackage::Bounds> called = Trimmed(name).empty() ? std::nullopt : pkg_.FindSection(name);
      std::string what;
      if (!called) {
        what = "找不到段" + Quote(name) + "，什么也不运行";
      } else if (name == text) {
        what = "没有方括号，整行被当作段名：找到第 " + std::to_string(called->first) +
               " 行，它后面到“结束”的行（第一行跳过）作为子脚本运行一遍";
      } else {
        what = "会调用子脚本" + Quote(name);
      }
      Add(line, Level::Warning, "T051",
          "触发行里的“停止运行脚本”并不停止：其中的“运行脚本”" + what +
              "，然后行里其余的动作照常进行；要停止请写“停止脚本运行”");
    }
    if (ContainsTest(text, toLine)) CheckJumpAction(line, text, list);
    if (ContainsTest(text, toLabel) && list.FindLabel(SquareText(text)) == 0 && !ContainsTest(text, toLine))
      Add(line, Level::Info, "T032", "本段没有标签" + Quote(SquareText(text)) + "：条件成立时这个动作什么也不做");
    if (ContainsTest(text, run) && !ContainsTest(text, kStopLookalike)) {
      if (SquareText(text).empty())
        Add(line, Level::Warning, "T034",
            "触发行里的“运行脚本[]”什么也不做：它不会重新运行（只有主脚本里单独一行的“运行脚本[]”会）");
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
        Add(line, Level::Warning, "T056",
            "“释放内存”必须独占一行，前后不能有任何字符（包括空格和标签）：这一行什么也不做");
      } else {
        Add(line, Level::Warning, "T010", "这一行不匹配任何语句关键字，也不是标签或注释：运行时什么也不做");
      }
      return;
    }
    // StatementEnd moves the end only for a line with both "^" and "■"; most
    // lines have no "^", and then neither search of StatementEnd is needed.
    const bool labelled = text.find('^') != Text::npos && PositionOf(text, kLabelEndMark) != 0;
    const int end = labelled ? StatementEnd(text) : static_cast<int>(text.size());
    if (labelled && !(text.size() >= 2 && text.substr(text.size() - 2) == kLabelEndMark))
      Add(line, Level::Warning, "T059", "“^”和“■”出现在行中间：语句末尾会被错误地前移，后缀判断看的是更前面的字节");
    if (is(FormId::Delay)) {
      bool unit = false;
      for (const FormWord& d : kDelayUnits) {
        if (!SuffixTest(text, end, d.text)) continue;
        unit = true;
        int64_t v;
        if (!TryTextToInteger64(SquareText(text), v)) {
          Add(line, Level::Error, "T021", "延时的数" + Quote(SquareText(text)) + "不是整数：运行到这里会静默中止");
          continue;
        }
        const int64_t ms = int64_t{static_cast<int32_t>(static_cast<uint32_t>(v))} * d.value;
        if (ms > INT32_MAX || ms < INT32_MIN || v != static_cast<int32_t>(v))
          Add(line, Level::Warning, "T022", "延时超出 32 位毫秒数而回绕：实际几乎不等待");
      }
      if (!unit)
        Add(line, Level::Warning, "T020",
            "延时的单位没有被识别（必须以" + WordList(kDelayUnits) + "结尾，中间和后面不能有空格）：这一行什么也不做");
    }
    if (is(FormId::JumpToLine)) CheckJumpAction(line, text, list);
    if (is(FormId::JumpToLabel) && list.FindLabel(SquareText(text)) == 0)
      Add(line, Level::Warning, "T032",
          "本段没有标签" + Quote(SquareText(text)) + "：这一行会反复执行自己，直到被停止");
    if (is(FormId::RepeatBack)) {
      int32_t n, target;
      if (!TryTextToInteger(SquareText(text), n))
        Add(line, Level::Error, "T031", "重复次数" + Quote(SquareText(text)) + "不是整数：运行到这里会静默中止");
      if (!TryTextToInteger(ParenText(text), target)) {
        Add(line, Level::Error, "T031", "返回的行号" + Quote(ParenText(text)) + "不是整数：运行到这里会静默中止");
      } else {
        CheckTarget(line, target, count, "返回到");
        repeats_.push_back({line, position, target - 1});
      }
    }
    if (is(FormId::RunScript)) {
      const Text name = SquareText(text);
      if (!name.empty()) {
        CheckSubScriptName(line, name);
      } else if (!inMain_) {
        Add(line, Level::Warning, "T034", "子脚本里的“运行脚本[]”什么也不做：只有主脚本里它表示从第 1 行重新运行");
      }
    }
    if (key.keyboard) {
      if (key.vk == kNoKeyCode)
        Add(line, Level::Warning, "T040",
            Quote(SquareText(text)) + "不是键名（区分大小写，例如 ESCAPE、CONTROL、A）：不发送任何按键");
      else if (key.vk == 0)
        Add(line, Level::Warning, "T040", "anykey 只在“当单击”里表示任何键：这里发送的是虚拟键码 0，它不是任何一个键");
      if (key.action == nullptr)
        Add(line, Level::Warning, "T042", "“]”后面没有" + WordList(kKeyboardActions) + "：不发送任何按键");
    }
    if (is(FormId::MoveCursor)) CheckPoint(line, SquareText(text), "鼠标移至");
    if (is(FormId::OffsetCursor)) CheckPoint(line, SquareText(text), "鼠标偏移");
    if (is(FormId::Range)) CheckRange(line, ParenText(text), true);
    if (is(FormId::TitleWindow)) {
      bool verb = false;
      for (const FormWord& v : kWindowVerbs) verb = verb || SuffixTest(text, end, v.text);
      if (!verb)
        Add(line, Level::Warning, "T056",
            "标题窗口的动作词必须是语句的最后几个字节（后面不能有空格）：这一行什么也不做");
    }
    if (is(FormId::VolumeUp) || is(FormId::VolumeDown)) {
      const Text speed = SquareText(text);
      if (FindWord(kVolumeSpeeds, speed) == nullptr)
        Add(line, Level::Warning, "T056",
            "音量速度" + Quote(speed) + "必须正好是" + WordList(kVolumeSpeeds) + "：这一行什么也不做");
    }
    if (is(FormId::DeleteFiles)) {
      CheckDeletePattern(line, SquareText(text));
      const Text path = SquareText(text);
      const PathForms forms = ClassifyPath(path);
      if (forms.relative)
        Add(line, Level::Warning, "T091",
            "删除的路径" + Quote(path) +
                "是相对路径：删除的是运行时当前文件夹里的文件，当前文件夹随启动方式而变（应写成 C:\\… "
                "这样的完整路径）");
      if (forms.everyDrive && forms.wildcard) {
        Add(line, Level::Warning, "T092",
            "删除的路径" + Quote(path) + "以 ?: 开头又含通配符：在任何驱动器上都找不到文件，这一行什么也不删");
      } else if (forms.everyDrive) {
        Add(line, Level::Warning, "T092",
            "删除的路径" + Quote(path) + "以 ?: 开头：在每个有这个文件的驱动器上都删除它，不经确认");
      } else if (forms.wildcard) {
        Add(line, Level::Warning, "T092",
            "删除的路径" + Quote(path) + "含通配符：删除所有匹配的文件和文件夹（连同其中的一切），不经确认");
      }
    }
    if (is(FormId::OpenFile)) {
      const Text file = SquareText(text);
      if (file.size() >= 3) {
        std::string ext(file.substr(file.size() - 3));
        for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (ext == "lnk" && file.substr(file.size() - 3) != "lnk")
          Add(line, Level::Warning, "T057", "扩展名不是小写的 lnk：快捷方式不会被解析，而是直接交给系统打开");
      }
    }
    if (is(FormId::Splash)) {
      const Text duration = SplashDurationText(text);
      int32_t ms;
      if (!TryTextToInteger(duration, ms))
        Add(line, Level::Error, "T060",
            "溅射信息的显示时间" + Quote(duration) + "不是整数（写在“]”后面）：运行到这里会静默中止");
    }
    if (is(FormId::Beep)) {
      int32_t v;
      if (!TryTextToInteger(SquareText(text), v) || !TryTextToInteger(ParenText(text), v))
        Add(line, Level::Error, "T060", "鸣响应写成 鸣响[毫秒](频率)，两个都是整数：运行到这里会静默中止");
    }
    // 当单击 and 当时间 lines also pass the test of 当, whose handler then finds no condition kind.
    if (is(FormId::KeyTrigger)) {
      if (KeyNameToVk(ParenText(text)) == kNoKeyCode)
        Add(line, Level::Warning, "T040", Quote(ParenText(text)) + "不是键名：这个触发永远等不到它，直到被停止");
      CheckTrigger(line, text, list);
    } else if (is(FormId::TimeTrigger)) {
      const Text when = ParenText(text);
      const bool daily = ContainsTest(text, kTimeDaily), weekly = ContainsTest(text, kTimeWeekly);
      if ((daily || weekly) && !ValidClock(when))
        Add(line, Level::Warning, "T050", "时间" + Quote(when) + "永远不会等于时钟（应为 hh:mm:ss，例如 08:30:00）");
      if (weekly) {
        const Text day = WeekdayText(text);
        if (day.size() != 1 || day[0] < '1' || day[0] > '7')
          Add(line, Level::Warning, "T050",
              "星期" + Quote(day) + "必须是一个数字 1（星期一）到 7（星期日）：永远不会触发");
      }
      if (!daily && !weekly && !ValidDateTime(when))
        Add(line, Level::Warning, "T050",
            "日期时间" + Quote(when) + "永远不会等于时钟（应为 yyyy-MM-dd hh:mm:ss，且是真实的日期）");
      CheckTrigger(line, text, list);
    } else if (is(FormId::Condition)) {
      const Text kindText = AngleParenText(text);
      const FormWord* kind = FindWord(kConditionKinds, kindText);
      if (kind == nullptr) {
        Add(line, Level::Warning, "T052",
            "条件种类" + Quote(kindText) + "无效（应写成 当<符合条件>存在文件(…) 这样，带尖括号）：这一行从不判断");
        return;
      }
      const auto k = static_cast<ConditionKind>(kind->value);
      if (k == ConditionKind::PointColour || k == ConditionKind::RangeColour) {
        if (!ValidColourText(BraceText(text)))
          Add(line, Level::Warning, "T053",
              "颜色" + Quote(BraceText(text)) + "永远不会匹配（必须是 6 个大写十六进制数字，顺序为蓝绿红）");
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
    if (count == 1)
      Add(s.nameLine, Level::Error, "T002", "段" + Quote(s.name) + "的名字后面直接是“结束”：运行时读出段外，静默中止");
    const Text endText = list.At(count - 1);
    if (endText != kEndLine)
      Add(s.endLine, Level::Error, "T001",
          "结束行必须正好是“结束”，前后不能有空白：它能结束段的查找，但运行时被当作普通行，随后读出段外，静默中止");
    held_.clear();
    for (int p = 0; p + 1 < count; ++p) {
      const int line = s.firstLine + p;
      const Text text = list.At(p);
      if (Trimmed(text).empty() || PrefixTest(text, kCommentMark) || PrefixTest(text, kLabelLineMark)) continue;
      if (p == 0) {
        if (MatchesAnyKeyword(text))
          Add(line, Level::Warning, "T011", "这是段的第一行：开始运行时会被跳过，只有跳转或重新运行才会到达它");
        continue;
      }
      const Passing passing = FormsPassing(text);
      const KeyLine key = KeyLineOf(text, passing);
      CheckStatement(line, text, p, list, passing, key);
      TrackPresses(line, text, passing, key);
    }
    for (const auto& [what, line] : held_) {
      Add(line, Level::Warning, "T045",
          what + "按下后，在本段结束前没有弹起：运行结束、被停止热键停止或出错之后它一直按着（只有 Alt+P 会松开）");
    }
    // Nested repetitions share one counter: an outer loop around an inner one never ends.
    // The repetitions are in line order, so the inner candidates of an outer
    // one (lines target..outer-1) are one run of the list, found by halving:
    // a section of 40 repetitions was 1,600 pairs, most of them far apart.
    for (auto outer = repeats_.begin(); outer != repeats_.end(); ++outer) {
      auto inner = std::lower_bound(repeats_.begin(), outer, outer->target,
                                    [](const Repeat& r, int target) { return r.position < target; });
      for (; inner != outer; ++inner) {
        if (outer->target <= inner->target) {
          Add(outer->line, Level::Warning, "T033",
              "这个“返回脚本第”循环包含另一个（第 " + std::to_string(inner->line + 1) +
                  " 行）：两者共用一个计数器，外层循环永远不会结束");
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
  std::vector<Repeat> repeats_;
  std::map<std::string, int> held_;  // what is held down, and the line that pressed it
};

}  // namespace

const char* LevelName(Level level) {
  switch (level) {
    case Level::Error: return "错误";
    case Level::Warning: return "警告";
    default: return "提示";
  }
}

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
  // threads would only add their start-up. The lint was half of the 1.5 s
  // check of a 200 MB script (11 million lines): a part per processor, at
  // most 4, took it to about 0.35 s on two processors.
  constexpr int kLinesPerPart = 100000;
  const int parts = std::min({ProcessorCount(), 4, std::max(1, package.Count() / kLinesPerPart)});
  return CheckPackage(package, parts);
}

}  // namespace tamblo
