// Every finding `tamblo check` reports, one row per message: the code, the
// level, the entry of docs/reference.md that explains it (its "### "
// heading) and the message, a template whose {slots} the check fills with
// what the script says. The check reports through this table alone: a
// finding with no row is no FindingId, and does not compile. `tamblo help`
// and the reference test read it, and so can an editor that shows findings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>

namespace tamblo {

enum class Level { Error, Warning, Info };

// One per message, in the order of kFindings.
enum class FindingId : uint8_t {
  EndLineNotExact,
  SectionEmpty,
  NoMainSection,
  NoSuchSection,
  SectionNameBlank,
  SectionNameSpaced,
  NoKeyword,
  FirstLineSkipped,
  DelayUnitUnknown,
  DelayNotInteger,
  DelayWraps,
  JumpOutsideSection,
  JumpToEndLine,
  JumpLineNotInteger,
  RepeatCountNotInteger,
  RepeatLineNotInteger,
  TriggerLabelMissing,
  LabelMissing,
  NestedRepeats,
  TriggerRestart,
  SubScriptRestart,
  SubScriptRestartLoops,
  KeyNameUnknown,
  AnykeySent,
  TriggerKeyUnknown,
  HotkeyEmpty,
  HotkeyNoKeyName,
  StopHotkeyAutoStart,
  AutoStartWithPlus,
  HotkeyModifierInvalid,
  HotkeyTwoModifiers,
  HotkeyKeyInvalid,
  HeaderNotBracketed,
  KeyActionMissing,
  StartHotkeyIsAltP,
  StopHotkeyIsAltP,
  StartHotkeyIsStop,
  StopPartMissing,
  StopPartMissingNoHotkey,
  HeldAtSectionEnd,
  TypingOverrunsPaste,
  ClockNeverMatches,
  WeekdayInvalid,
  DateNeverMatches,
  StopLookalikeFindsNothing,
  StopLookalikeRunsWholeLine,
  StopLookalikeCallsSection,
  ConditionKindInvalid,
  ConditionSenseMisspelt,
  ColourNeverMatches,
  RangeWithoutPoints,
  RangeWithoutArea,
  RangeMalformed,
  PointMalformed,
  TrimMemoryNotAlone,
  WindowVerbNotLast,
  VolumeSpeedUnknown,
  LinkExtensionNotLowercase,
  LineTooLong,
  LabelMarksInside,
  SplashDurationNotInteger,
  BeepNotIntegers,
  ShortNameWildcard,
  UnsafeLine,
  SafeScript,
  RelativeDeletePath,
  EveryDriveWildcardDelete,
  EveryDriveDelete,
  WildcardDelete,
};

struct FindingRow {
  FindingId id;
  std::string_view code;       // e.g. "T041": stable; several messages may share one
  Level level;                 // a code's messages may differ in level (T032, T054)
  std::string_view reference;  // the heading of its entry in docs/reference.md, after "### "
  std::string_view message;    // code page 936; "{name}" is a slot, filled in order
};

// The rows of one code follow each other.
// clang-format off
inline constexpr FindingRow kFindings[] = {
    {FindingId::EndLineNotExact, "T001", Level::Error, "T001", "结束行必须正好是“结束”，前后不能有空白：它能结束段的查找，但运行时被当作普通行，随后读出段外，静默中止"},
    {FindingId::SectionEmpty, "T002", Level::Error, "T002", "段“{section}”的名字后面直接是“结束”：运行时读出段外，静默中止"},
    {FindingId::NoMainSection, "T003", Level::Error, "T003", "没有主段：找不到名为“{name}”（第 2 行）的段，或它后面没有“结束”行；启动热键按下后什么也不运行"},
    {FindingId::NoSuchSection, "T004", Level::Warning, "T004", "没有名为“{section}”的段（或它后面没有“结束”行）：这一句什么也不运行"},
    {FindingId::SectionNameBlank, "T005", Level::Warning, "T005", "子脚本名“{section}”只有空白：这一句什么也不运行（要从头重新运行主段，写“运行脚本[]”）"},
    {FindingId::SectionNameSpaced, "T005", Level::Warning, "T005", "子脚本名“{section}”前后有空白：名字按原样比较，永远找不到这个段"},
    {FindingId::NoKeyword, "T010", Level::Warning, "T010", "这一行不匹配任何语句关键字，也不是标签或注释：运行时什么也不做"},
    {FindingId::FirstLineSkipped, "T011", Level::Warning, "T011", "这是段的首行：开始运行时会被跳过，只有跳转或重新运行才会到达它"},
    {FindingId::DelayUnitUnknown, "T020", Level::Warning, "T020", "延时的单位没有被识别（必须以{units}结尾，中间和后面不能有空格）：这一行什么也不做"},
    {FindingId::DelayNotInteger, "T021", Level::Error, "T021", "延时的数“{number}”不是整数：运行到这里会静默中止"},
    {FindingId::DelayWraps, "T022", Level::Warning, "T022", "延时超出 32 位毫秒数而回绕：实际等待的是回绕后的毫秒数，可能长也可能短，与写的毫不相干"},
    {FindingId::JumpOutsideSection, "T030", Level::Error, "T030", "{statement}第 {target} 行超出本段（本段共 {count} 行，含首行和“结束”行）：运行到这里会静默中止"},
    {FindingId::JumpToEndLine, "T030", Level::Error, "T030", "{statement}本段的“结束”行：它会被当作普通行执行，随后读出段外，运行静默中止"},
    {FindingId::JumpLineNotInteger, "T030", Level::Error, "T030", "跳到语句的行号“{number}”不是整数：运行到这里会静默中止"},
    {FindingId::RepeatCountNotInteger, "T031", Level::Error, "T031", "重复次数“{number}”不是整数：运行到这里会静默中止"},
    {FindingId::RepeatLineNotInteger, "T031", Level::Error, "T031", "返回的行号“{number}”不是整数：运行到这里会静默中止"},
    {FindingId::TriggerLabelMissing, "T032", Level::Info, "T032", "本段没有标签“{label}”：条件成立时这个动作什么也不做"},
    {FindingId::LabelMissing, "T032", Level::Warning, "T032", "本段没有标签“{label}”：这一行会反复执行自己，直到被停止"},
    {FindingId::NestedRepeats, "T033", Level::Warning, "T033", "这个“返回脚本第”循环包含另一个（第 {line} 行）：两者共用一个计数器，外层循环永远不会结束"},
    {FindingId::TriggerRestart, "T034", Level::Warning, "T034", "触发行里的“运行脚本[]”什么也不做：它不会重新运行（只有主段里单独一行的“运行脚本[]”会）"},
    {FindingId::SubScriptRestart, "T034", Level::Warning, "T034", "子脚本里的“运行脚本[]”什么也不做：只有主段里它表示从第 1 行重新运行"},
    {FindingId::SubScriptRestartLoops, "T034", Level::Warning, "T034", "子脚本里的“运行脚本[]”在第 {line} 行运行过子脚本之后会从本子脚本的第 1 行重新运行，一遍又一遍，直到被停止（只有在那之前它什么也不做）"},
    {FindingId::KeyNameUnknown, "T040", Level::Warning, "T040", "“{key}”不是键名（区分大小写，例如 ESCAPE、CONTROL、A）：不发送任何按键"},
    {FindingId::AnykeySent, "T040", Level::Warning, "T040", "anykey 只在“当单击”里表示任何键：这里发送的是虚拟键码 0，它不是任何一个键"},
    {FindingId::TriggerKeyUnknown, "T040", Level::Warning, "T040", "“{key}”不是键名：这个触发永远等不到它，直到被停止"},
    {FindingId::HotkeyEmpty, "T041", Level::Warning, "T041", "{hotkey}为空：不会注册任何热键"},
    {FindingId::HotkeyNoKeyName, "T041", Level::Warning, "T041", "{hotkey}“{text}”不是键名：这个热键永远不会生效"},
    {FindingId::StopHotkeyAutoStart, "T041", Level::Warning, "T041", "停止热键“自启动”没有特殊含义，它只是一个无效的键名"},
    {FindingId::AutoStartWithPlus, "T041", Level::Warning, "T041", "“自启动”后面带有“+”：不会自动启动，而是把“自启动”当作修饰键注册（无效）"},
    {FindingId::HotkeyModifierInvalid, "T041", Level::Warning, "T041", "{hotkey}的修饰键“{modifier}”无效（只能是 CTRL、SHIFT 或 ALT）：这个热键永远不会生效"},
    {FindingId::HotkeyTwoModifiers, "T041", Level::Warning, "T041", "{hotkey}“{text}”有两个修饰键：只用第一个“+”分开，键名“{key}”无效"},
    {FindingId::HotkeyKeyInvalid, "T041", Level::Warning, "T041", "{hotkey}的键名“{key}”不是键名：这个热键永远不会生效"},
    {FindingId::HeaderNotBracketed, "T041", Level::Warning, "T041", "第 1 行应为文件头 [启动热键]<停止热键>，例如 [CTRL+F5]<CTRL+F6>"},
    {FindingId::KeyActionMissing, "T042", Level::Warning, "T042", "“]”后面没有{actions}：不发送任何按键"},
    {FindingId::StartHotkeyIsAltP, "T043", Level::Warning, "T043", "启动热键就是紧急停止热键 Alt+P：它已被占用，无法注册，这个脚本永远不会启动"},
    {FindingId::StopHotkeyIsAltP, "T043", Level::Warning, "T043", "停止热键就是紧急停止热键 Alt+P：它无法再注册一次（Alt+P 本来就会停止运行）"},
    {FindingId::StartHotkeyIsStop, "T043", Level::Warning, "T043", "启动热键和停止热键相同：停止热键无法注册，按下它只会再启动一次（嵌套运行），只有 Alt+P 能停止"},
    {FindingId::StopPartMissing, "T044", Level::Warning, "T044", "文件头没有 <停止热键> 部分（例如 [CTRL+F5]<CTRL+F6>，不要停止热键时写 <无>）：停止热键取的是“{stop}”"},
    {FindingId::StopPartMissingNoHotkey, "T044", Level::Warning, "T044", "文件头没有 <停止热键> 部分（例如 [CTRL+F5]<CTRL+F6>，不要停止热键时写 <无>）：停止热键取的是“{stop}”，它不是热键，只有 Alt+P 能停止运行"},
    {FindingId::HeldAtSectionEnd, "T045", Level::Warning, "T045", "{held}按下后，在本段结束前没有弹起：运行结束、被停止热键停止或出错之后它一直按着（只有 Alt+P 会松开）"},
    {FindingId::TypingOverrunsPaste, "T046", Level::Warning, "T046", "上一行的“输入文字”刚按下 Ctrl+V，这一行紧接着{next}：目标窗口慢时还没粘贴完，文字就被换掉或插进按键，会丢字；在两行之间加“延时[300]毫秒”"},
    {FindingId::ClockNeverMatches, "T050", Level::Warning, "T050", "时间“{time}”永远不会等于时钟（应为 hh:mm:ss，例如 08:30:00）"},
    {FindingId::WeekdayInvalid, "T050", Level::Warning, "T050", "星期“{day}”必须是一个数字 1（星期一）到 7（星期日）：永远不会触发"},
    {FindingId::DateNeverMatches, "T050", Level::Warning, "T050", "日期时间“{time}”永远不会等于时钟（应为 yyyy-MM-dd hh:mm:ss，且是真实的日期）"},
    {FindingId::StopLookalikeFindsNothing, "T051", Level::Warning, "T051", "触发行里的“停止运行脚本”并不停止：其中的“运行脚本”找不到段“{section}”，什么也不运行，然后行里其余的动作照常进行；要停止请写“停止脚本运行”"},
    {FindingId::StopLookalikeRunsWholeLine, "T051", Level::Warning, "T051", "触发行里的“停止运行脚本”并不停止：其中的“运行脚本”没有方括号，整行被当作段名：找到第 {line} 行，它后面到“结束”的行（首行跳过）作为子脚本运行一遍，然后行里其余的动作照常进行；要停止请写“停止脚本运行”"},
    {FindingId::StopLookalikeCallsSection, "T051", Level::Warning, "T051", "触发行里的“停止运行脚本”并不停止：其中的“运行脚本”会调用子脚本“{section}”，然后行里其余的动作照常进行；要停止请写“停止脚本运行”"},
    {FindingId::ConditionKindInvalid, "T052", Level::Warning, "T052", "条件种类“{kind}”无效（应写成 当<符合条件>存在文件(…) 这样，带尖括号）：这一行从不判断"},
    {FindingId::ConditionSenseMisspelt, "T052", Level::Warning, "T052", "意义“{sense}”不是“符合条件”：动作在条件不成立时执行（要表示不成立，写 <不符合条件> 或 <>）"},
    {FindingId::ColourNeverMatches, "T053", Level::Warning, "T053", "颜色“{colour}”永远不会匹配（必须是 6 个大写十六进制数字，顺序为蓝绿红）"},
    {FindingId::RangeWithoutPoints, "T054", Level::Error, "T054", "范围“{range}”在 0..1999 之内没有点：运行到这里会静默中止"},
    {FindingId::RangeWithoutArea, "T054", Level::Warning, "T054", "范围“{range}”没有面积（右边和下边不含在内）：永远找不到颜色"},
    {FindingId::RangeMalformed, "T054", Level::Error, "T054", "范围“{range}”应写成 H左I上J右K下，且四个数都是整数：运行到这里会静默中止"},
    {FindingId::PointMalformed, "T055", Level::Error, "T055", "{statement}的坐标“{point}”应写成 X数Y数（大写 Y）：运行到这里会静默中止"},
    {FindingId::TrimMemoryNotAlone, "T056", Level::Warning, "T056", "“释放内存”必须独占一行，前后不能有任何字符（包括空格和标签）：这一行什么也不做"},
    {FindingId::WindowVerbNotLast, "T056", Level::Warning, "T056", "标题窗口的动作词必须是语句的最后几个字节（后面不能有空格）：这一行什么也不做"},
    {FindingId::VolumeSpeedUnknown, "T056", Level::Warning, "T056", "音量速度“{speed}”必须正好是{speeds}：这一行什么也不做"},
    {FindingId::LinkExtensionNotLowercase, "T057", Level::Warning, "T057", "扩展名不是小写的 lnk：快捷方式不会被解析，而是直接交给系统打开"},
    {FindingId::LineTooLong, "T058", Level::Warning, "T058", "这一行超过 4096 字节，运行时只读前 4096 字节"},
    {FindingId::LabelMarksInside, "T059", Level::Warning, "T059", "“^”和“■”出现在行中间：语句末尾会被错误地前移，后缀判断看的是更前面的字节"},
    {FindingId::SplashDurationNotInteger, "T060", Level::Error, "T060", "溅射信息的显示时间“{duration}”不是整数（写在“]”后面）：运行到这里会静默中止"},
    {FindingId::BeepNotIntegers, "T060", Level::Error, "T060", "鸣响应写成 鸣响[毫秒](频率)，两个都是整数：运行到这里会静默中止"},
    {FindingId::ShortNameWildcard, "T061", Level::Warning, "T061", "通配符“{path}”的扩展名正好三个字符：在 Windows 上它也匹配扩展名更长的文件（通过短文件名，例如 *.htm 也匹配 x.html），它们会一并被删除"},
    {FindingId::UnsafeLine, "T090", Level::Info, "T090", "安全评级：这一行使信息窗口显示“不安全”（关闭/重启计算机或删除文件）"},
    {FindingId::SafeScript, "T090", Level::Info, "T090", "安全评级：脚本语句安全"},
    {FindingId::RelativeDeletePath, "T091", Level::Warning, "T091", "删除的路径“{path}”是相对路径：删除的是运行时当前文件夹里的文件，当前文件夹随启动方式而变（应写成 C:\\… 这样的完整路径）"},
    {FindingId::EveryDriveWildcardDelete, "T092", Level::Warning, "T092", "删除的路径“{path}”以 ?: 开头又含通配符：在任何驱动器上都找不到文件，这一行什么也不删"},
    {FindingId::EveryDriveDelete, "T092", Level::Warning, "T092", "删除的路径“{path}”以 ?: 开头：在每个有这个文件的驱动器上都删除它，不经确认"},
    {FindingId::WildcardDelete, "T092", Level::Warning, "T092", "删除的路径“{path}”含通配符：删除所有匹配的文件和文件夹（连同其中的一切），不经确认"},
};
// clang-format on

inline constexpr size_t kFindingCount = std::size(kFindings);

// The row of a message. An id past the table's end is no constant, so a
// FindingId given no row fails to compile where it is used.
constexpr const FindingRow& FindingOf(FindingId id) { return kFindings[static_cast<size_t>(id)]; }

// The first row of `code` ("T041"), or null when the table has no such code.
constexpr const FindingRow* FindFindingCode(std::string_view code) {
  for (const FindingRow& row : kFindings) {
    if (row.code == code) return &row;
  }
  return nullptr;
}

// The slots of a message template. The walk steps over two-byte code page
// 936 characters whole: their second byte may be '{' or '}' (0x7B, 0x7D),
// which marks no slot there.
constexpr size_t SlotCount(std::string_view message) {
  size_t slots = 0;
  for (size_t i = 0; i < message.size(); ++i) {
    const auto byte = static_cast<unsigned char>(message[i]);
    if (byte >= 0x81 && byte <= 0xFE) {
      ++i;
    } else if (byte == '{') {
      ++slots;
    }
  }
  return slots;
}

// The message with its slots filled by `values`, in order (read the same
// way as SlotCount). A value is copied as it stands (braces in it are text)
// up to its last whole character (WholeGbkCharacters).
std::string FillSlots(std::string_view message, std::initializer_list<std::string_view> values);

struct Finding {
  int line;  // package line number, 0-based (the header is line 0)
  Level level;
  std::string code;     // stable, e.g. "T021"
  std::string message;  // code page 936 text (it quotes the script)
  // The bytes of the line the finding is about, when it quotes a part of
  // the line (its first slot that is a piece of the line): the byte offset
  // in the line and the length. -1: the whole line.
  int column = -1;
  int length = 0;
};

// A finding of message `id` at `line`: one value for each slot of its
// template, checked at compile time.
template <FindingId id, class... Values>
Finding MakeFinding(int line, const Values&... values) {
  constexpr const FindingRow& row = FindingOf(id);
  static_assert(SlotCount(row.message) == sizeof...(Values), "one value for each {slot} of the message");
  return {line, row.level, std::string(row.code), FillSlots(row.message, {std::string_view(values)...})};
}

// The level as the findings show it: 错误, 警告 or 提示 (code page 936).
const char* LevelName(Level level);

}  // namespace tamblo
