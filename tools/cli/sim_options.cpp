/*
 * Reads the simulator's command line into SimOptions and writes its help, both from one table,
 * kRows. ParseSimOptions looks up each argument by its exact name and calls the row's reader,
 * which either stores the value or returns a message template that Fill completes with the row's
 * name, form and range. Readers run in the order of the command line, and some copy what earlier
 * options set: files take the current folder and the cursor takes the screen size as they stand at
 * that point. A refusal ends the parsing at once and leaves the options read so far in place.
 */
#include "sim_options.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "tools/input/encoding.h"
#include "script/key_names.h"

namespace tamblo {

namespace {

// Whole decimal integers in [min, max]: no blanks, no trailing text, no
// wrap-around ("abc" is no level 0, 99999999999 is no screen width).
bool ParseInt(std::string_view text, long long min, long long max, long long& value) {
  // Twenty characters hold a sign and the 19 digits of the largest long long.
  if (text.empty() || text.size() > 20) return false;
  const std::string t(text);
  // strtoll skips leading blanks, so they have to be turned away here. A lone "-" gets past this
  // test but converts nothing, which leaves end on the sign and fails below.
  if (!(t[0] == '-' || t[0] == '+' || (t[0] >= '0' && t[0] <= '9'))) return false;
  char* end = nullptr;
  // strtoll reports overflow through errno but never clears it, so an old error would otherwise
  // refuse a good number.
  errno = 0;
  value = strtoll(t.c_str(), &end, 10);
  return errno == 0 && end && *end == '\0' && value >= min && value <= max;
}

// Checks the range in the wider type first, so a number too large for 32 bits is refused and not
// cut down. value is untouched on failure.
bool ParseInt32(std::string_view text, int32_t& value) {
  long long v;
  if (!ParseInt(text, INT32_MIN, INT32_MAX, v)) return false;
  value = static_cast<int32_t>(v);
  return true;
}

// A finite decimal number of seconds in [0, max] (no nan, inf or hex), as
// whole milliseconds; a positive number under half a millisecond is 1 ms, so
// that "--time 0.0001" is not refused as if it were 0.
bool ParseSeconds(std::string_view text, double max, uint64_t& ms) {
  if (text.empty() || text.size() > 32) return false;
  for (char c : text) {
    // strtod would also take blanks, "inf" and "0x10"; none of them get past this set of
    // characters. An exponent does, so "1e3" means 1000 seconds.
    if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-')) return false;
  }
  const std::string t(text);
  char* end = nullptr;
  const double v = strtod(t.c_str(), &end);
  // "1.5.2" fails because strtod stops at the second point, and "1e999" because it becomes
  // infinite.
  if (!end || *end != '\0' || !std::isfinite(v) || v < 0 || v > max) return false;
  // Rounds to the nearest millisecond: 2.5 gives 2500. For 0.0001 the sum 0.1 + 0.5 truncates to
  // 0, and the lower bound raises it to 1.
  ms = std::max<uint64_t>(static_cast<uint64_t>(v * 1000 + 0.5), v > 0 ? 1 : 0);
  return true;
}

// "A,B" or "A,B,C,D" of whole 32-bit numbers.
bool ParseInts(std::string_view text, int32_t* out, int count) {
  // Each number but the last ends at a comma, and the last takes all that remains. A surplus
  // number is thus refused: for a count of 2, "1,2,3" leaves "2,3" to ParseInt32. On failure out
  // may already hold the first numbers.
  for (int k = 0; k < count; ++k) {
    const size_t comma = k + 1 < count ? text.find(',') : std::string_view::npos;
    if (k + 1 < count && comma == std::string_view::npos) return false;
    if (!ParseInt32(text.substr(0, comma), out[k])) return false;
    if (comma != std::string_view::npos) text.remove_prefix(comma + 1);
  }
  return true;
}

// r is written only when all four numbers are good. The window options rely on this to keep their
// default rectangle. The order of the edges is not checked.
bool ParseRect(std::string_view text, ScreenRect& r) {
  int32_t v[4];
  if (!ParseInts(text, v, 4)) return false;
  r = {v[0], v[1], v[2], v[3]};
  return true;
}

// "ctrl+F6": modifier flags and a virtual-key code.
bool ParseKeys(const std::string& text, uint32_t& mods, uint32_t& vk) {
  // The parts before the last "+" are modifiers in any letter case, and the last part is the key:
  // "ctrl+F6" sets the control flag and looks up "F6".
  mods = 0;
  size_t start = 0;
  std::string key;
  for (;;) {
    const size_t plus = text.find('+', start);
    std::string part = text.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
    std::string upper = part;
    // Raises ASCII letters by hand, leaving the bytes of a Chinese key name as they are.
    for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    if (plus == std::string::npos) {
      // A single letter is looked up in upper case, so "alt+p" and "alt+P" are the same key.
      // Longer names keep the case they were typed in.
      key = part.size() == 1 ? upper : part;
      break;
    }
    if (upper == "CTRL")
      mods |= win::kModControl;
    else if (upper == "ALT")
      mods |= win::kModAlt;
    else if (upper == "SHIFT")
      mods |= win::kModShift;
    else
      return false;
    start = plus + 1;
  }
  std::string gbk;
  size_t badOffset;
  // The key name is looked up in code page 936, so a name that cannot be written in it is no key.
  if (!Utf8ToGbk(key, gbk, badOffset)) return false;
  const int32_t code = KeyNameToVk(gbk);
  if (code == kNoKeyCode || code == 0) return false;
  vk = static_cast<uint32_t>(code);
  return true;
}

// "T:KEYS", a virtual time in seconds and a key with its modifiers.
bool ParseTimedKeys(const std::string& v, double maxSeconds, SimOptions::Key& key) {
  const size_t colon = v.find(':');
  // The time is read first, and the && chain stops at the first part that fails, so key may be
  // half filled when this returns false.
  return colon != std::string::npos && ParseSeconds(std::string_view(v).substr(0, colon), maxSeconds, key.at) &&
         ParseKeys(v.substr(colon + 1), key.modifiers, key.vk);
}

// "T:REST": a virtual time in seconds, and the rest.
bool SplitTimed(const std::string& v, double maxSeconds, uint64_t& at, std::string& rest) {
  // Splits at the first colon, so the rest may contain more: "3:C:\a.txt" gives 3000 ms and
  // "C:\a.txt". at and rest change only on success.
  const size_t colon = v.find(':');
  if (colon == std::string::npos || !ParseSeconds(std::string_view(v).substr(0, colon), maxSeconds, at)) return false;
  rest = v.substr(colon + 1);
  return true;
}

// ---- the table ----

struct OptionRow;
// Reads `value` into the options: nullptr when it is good, else the message
// template of the refusal (OptionRow::refusal, or another of the option's).
using Reader = const char8_t* (*)(const OptionRow& row, const std::string& value, SimOptions& options);

// One option. Texts of the help and of refusals name the option's parts as
// {name}, {form}, {min}, {max} and, in refusals, the value given as {value}.
struct OptionRow {
  // Compared with the whole argument, so a value must be an argument of its own and "--time=5"
  // matches nothing.
  const char* name;
  // This also decides how the parser treats the option: with a form it consumes the next argument,
  // without one it is a flag.
  const char* form = nullptr;  // how the help writes the value; none for an option without one
  struct {
    // Readers that take seconds use max alone as their bound, since ParseSeconds starts at 0.
    long long min = 0, max = 0;
  } range = {};                      // the numbers a value may hold, where it holds numbers
  const char8_t* heading = nullptr;  // a heading the help writes above this option
  // The help line (continued after each "\n"). Without one the option shares
  // the help line of the option before it, written after it with `joiner`.
  const char8_t* help = nullptr;
  // Takes effect only when help is absent and the row directly follows the one whose line it
  // joins.
  const char8_t* joiner = nullptr;
  // May stay empty for a flag, whose reader returns nullptr in each case.
  const char8_t* refusal = nullptr;  // the message for a value `read` refuses
  Reader read = nullptr;
};

// A name or path for the desktop, as code page 936.
const char8_t* ReadName(const OptionRow& row, const std::string& v, std::string& gbk) {
  size_t badOffset;
  return Utf8ToGbk(v, gbk, badOffset) ? nullptr : row.refusal;
}

// Shared by --file and --dir, which differ in the attributes they pass: 0x20 is the Windows
// archive attribute and 0x10 the directory one.
const char8_t* ReadPath(const OptionRow& row, const std::string& v, SimOptions& o, uint32_t attributes) {
  std::string gbk;
  if (const char8_t* refused = ReadName(row, v, gbk)) return refused;
  // "C:临时旧.txt" is what a shell leaves of C:\临时\旧.txt typed unquoted;
  // the script's path would then find no file, and the run delete nothing.
  const bool drive =
      gbk.size() >= 2 && gbk[1] == ':' && ((gbk[0] >= 'A' && gbk[0] <= 'Z') || (gbk[0] >= 'a' && gbk[0] <= 'z'));
  // A bare "C:" is refused as well. A path with no drive, such as "a.txt", goes through and is
  // stored together with the current folder.
  if (drive && (gbk.size() == 2 || gbk[2] != '\\'))
    return u8"{name} {value}：盘符后面没有“\\”；在 shell 里，带反斜杠的路径要放在单引号里，例如 'C:\\临时\\a.txt'";
  // Stores the folder as it is now, so a --cwd further along the command line does not affect this
  // file.
  o.files.push_back({gbk, attributes, o.cwd});
  return nullptr;
}

// A change at a time, its text a name for the desktop.
const char8_t* ReadTimedName(const OptionRow& row, const std::string& v, SimOptions& o, SimOptions::Change::Kind kind) {
  // Serves the timed options whose value after the colon is just a name. The change is added only
  // once the time and the name have both been accepted.
  SimOptions::Change change{kind, 0, {}, {}, 0, std::nullopt};
  std::string rest;
  if (!SplitTimed(v, static_cast<double>(row.range.max), change.at, rest) || rest.empty()) return row.refusal;
  size_t badOffset;
  if (!Utf8ToGbk(rest, change.text, badOffset)) return u8"{name}：名字不是 UTF-8，或在代码页 936 里写不出";
  // Only the file changes involve a path, so the other kinds leave cwd unset.
  if (kind == SimOptions::Change::FileAppears || kind == SimOptions::Change::FileGoes) change.cwd = o.cwd;
  o.changes.push_back(std::move(change));
  return nullptr;
}

// The order of the rows is the order of the help. A row with a heading opens a group, and a row
// with a joiner has to come right after the row it shares a line with. Adding an option means
// adding a row here, as the parser, the help and SimOptionKindOf all read this table.
const OptionRow kRows[] = {
    {.name = "--screen",
     .form = "WxH",
     .range = {1, 16384},
     .heading = u8"桌面：",
     .help = u8"屏幕大小（默认 1280x1024，每边 {min}..{max}）",
     .refusal = u8"{name} 要 {form}，每边 {min}..{max}，不是 {value}",
     .read = [](const OptionRow& row, const std::string& v, SimOptions& o) -> const char8_t* {
       // Splits at the first "x"; a second one ends up in the height, where ParseInt refuses it.
       const size_t x = v.find('x');
       long long w, h;
       if (x == std::string::npos || !ParseInt(std::string_view(v).substr(0, x), row.range.min, row.range.max, w) ||
           !ParseInt(std::string_view(v).substr(x + 1), row.range.min, row.range.max, h))
         return row.refusal;
       o.screen = SimOptions::Size{static_cast<int32_t>(w), static_cast<int32_t>(h)};
       return nullptr;
     }},
    {.name = "--paint",
     .form = "L,T,R,B=BBGGRR",
     .help = u8"把一个矩形（不含右边和下边）涂成运行程序写法的\n颜色；超出屏幕的部分不涂",
     .refusal = u8"{name} 要 {form}，不是 {value}",
     .read = [](const OptionRow& row, const std::string& v, SimOptions& o) -> const char8_t* {
       ScreenRect r;
       const size_t eq = v.find('=');
       long long colour = 0;
       const std::string hex = eq == std::string::npos ? "" : v.substr(eq + 1);
       char* end = nullptr;
       // strtoll would accept blanks or a sign, so the first character must be a hex digit, and
       // six digits keep the colour within 24 bits. When the conversion is not attempted end stays
       // null, so the one test of end below covers an empty, an overlong and a badly begun colour.
       if (!hex.empty() && hex.size() <= 6 && isxdigit(static_cast<unsigned char>(hex[0])))
         colour = strtoll(hex.c_str(), &end, 16);
       if (eq == std::string::npos || !ParseRect(std::string_view(v).substr(0, eq), r) || !end || *end != '\0')
         return row.refusal;
       o.paints.push_back({r, static_cast<uint32_t>(colour)});
       return nullptr;
     }},
    {.name = "--window",
     .form = "TITLE[@L,T,R,B]",
     .help = u8"一个顶层窗口（可以重复）",
     .refusal = u8"{name}：标题不是 UTF-8，或在代码页 936 里写不出",
     .read = [](const OptionRow& row, const std::string& v, SimOptions& o) -> const char8_t* {
       // A title that ends in no rectangle is the whole value, "@" and all.
       const size_t at = v.rfind('@');
       // The default, overwritten only if the text after the last "@" is a full rectangle.
       // "A@0,0,300,200" gives the title "A" with that rectangle, while "a@b" keeps the whole text
       // as title and this default.
       ScreenRect r{100, 100, 500, 400};
       std::string title = v;
       if (at != std::string::npos && ParseRect(std::string_view(v).substr(at + 1), r)) title = v.substr(0, at);
       std::string gbk;
       if (const char8_t* refused = ReadName(row, title, gbk)) return refused;
       o.windows.push_back({gbk, r});
       return nullptr;
     }},
    {.name = "--process",
     .form = "NAME",
     .help = u8"一个正在运行的进程（可以重复）",
     .refusal = u8"{name}：名字不是 UTF-8，或在代码页 936 里写不出",
     .read = [](const OptionRow& row, const std::string& v, SimOptions& o) -> const char8_t* {
       std::string gbk;
       if (const char8_t* refused = ReadName(row, v, gbk)) return refused;
       o.processes.push_back(gbk);
       return nullptr;
     }},
    {.name = "--file",
     .form = "PATH",
     .help = u8"一个已有的文件或目录（可以重复）",
     .refusal = u8"{name}：名字不是 UTF-8，或在代码页 936 里写不出",
     .read = [](const OptionRow& row, const std::string& v, SimOptions& o) { return ReadPath(row, v, o, 0x20); }},
    {.name = "--dir",
     .form = "PATH",
     .joiner = u8", ",
     .refusal = u8"{name}：名字不是 UTF-8，或在代码页 936 里写不出",
     .read = [](const OptionRow& row, const std::string& v, SimOptions& o) { return ReadPath(row, v, o, 0x10); }},
    {.name = "--drives",
     .form = "LETTERS",
     .help = u8"有哪些盘（默认 C）",
     .refusal = u8"{name} 要盘符，例如 CD，不是 {value}",
     .read = [](const OptionRow& row, const std::string& v, SimOptions& o) -> const char8_t* {
       // One bit per letter with A as bit 0, so "CD" gives 4 + 8 = 12. Case does not matter, and a
       // repeated letter sets the same bit again.
       uint32_t drives = 0;
       for (char c : v) {
         if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
         if (c < 'A' || c > 'Z') return row.refusal;
         drives |= 1u << (c - 'A');
       }
       // Reached with 0 only for an empty value, since any other character has set a bit or been
       // refused.
       if (drives == 0) return u8"{name} 要至少一个盘符";
       // Replaces the earlier set instead of adding to it, so "D" alone means there is no drive C.
       o.drives = drives;
       return nullptr;
     }},
    {.name = "--cwd",
     .form = "DIR",
     .help = u8"当前目录，相对路径和只有通配符的路径相对于它\n（默认 C:\\）",
     .refusal = u8"{name} 要一个带盘符的文件夹，例如 C:\\W，不是 {value}",
     .read = [](const OptionRow& row, const std::string& v, SimOptions& o) -> const char8_t* {
       std::string gbk;
       size_t badOffset;
       if (!Utf8ToGbk(v, gbk, badOffset)) return u8"{name}：文件夹不是 UTF-8，或在代码页 936 里写不出";
       // Needs the drive letter, the colon and the backslash, so "C:", "C:W" and "\W" are all
       // refused.
       const bool absolute = gbk.size() >= 3 && gbk[1] == ':' && gbk[2] == '\\' &&
                             ((gbk[0] >= 'A' && gbk[0] <= 'Z') || (gbk[0] >= 'a' && gbk[0] <= 'z'));
       if (!absolute) return row.refusal;
       // Applies to the path options that follow it, because those copy cwd when they are read.
       o.cwd = gbk;
       return nullptr;
     }},
    {.name = "--clipboard-held",
     .help = u8"剪贴板被别的程序占着",
     .read = [](const OptionRow&, const std::string&, SimOptions& o) -> const char8_t* {
       o.clipboardHeld = true;
       return nullptr;
     }},
    {.name = "--mixer",
     .form = "LEVEL",
     .range = {0, 65535},
     .help = u8"主音量 {min}..{max}，或者没有混音设备",
     .refusal = u8"{name} 要一个 {min}..{max} 的整数，不是 {value}",
     .read = [](const OptionRow& row, const std::string& v, SimOptions& o) -> const char8_t* {
       long long level;
       if (!ParseInt(v, row.range.min, row.range.max, level)) return row.refusal;
       // The range in this row ends at 65535, so the cast loses nothing. A wider range would need
       // a wider field.
       o.mixerLevel = static_cast<uint16_t>(level);
       return nullptr;
     }},
    {.name = "--no-mixer",
     .joiner = u8" | ",
     .read = [](const OptionRow&, const std::string&, SimOptions& o) -> const char8_t* {
       o.noMixer = true;
       return nullptr;
     }},
    {.name = "--cursor",
     .form = "X,Y",
     .help = u8"光标开始的位置",
     .refusal = u8"{name} 要 {form}，不是 {value}",
     .read = [](const OptionRow& row, const std::string& v, SimOptions& o) -> const char8_t* {
       int32_t xy[2];
       if (!ParseInts(v, xy, 2)) return row.refusal;
       // Keeps the screen size known at this moment beside the position, so a later --screen does
       // not alter this copy.
       o.cursor = SimOptions::Cursor{{xy[0], xy[1]}, o.screen};
       return nullptr;
     }},
    {.name = "--start",
     .form = "\"YYYY-MM-DD hh:mm:ss\"",
     .help = u8"开始时的本地时间（默认 2026-01-01 00:00:00）",
     .refusal = u8"{name} 要一个真实的时间 {form}，不是 {value}",
     .read = [](const OptionRow& row, const std::string& v, SimOptions& o) -> const char8_t* {
       return ParseSimStart(v, o.start) ? nullptr : row.refusal;
     }},
    {.name = "--press",
     .form = "T:KEYS",
     .range = {0, 10'000'000},
     .heading = u8"事件（T 是虚拟的秒数）：",
     .help = u8"按一个热键，例如 2.5:ctrl+F6 或 1:alt+p",
     .refusal = u8"{name} 要 {form}，例如 2.5:ctrl+F6，不是 {value}",
     .read = [](const OptionRow& row, const std::string& v, SimOptions& o) -> const char8_t* {
       SimOptions::Key key{};
       // Nothing is added until the time and the keys are both good. Repeating the option adds a
       // further press.
       if (!ParseTimedKeys(v, static_cast<double>(row.range.max), key)) return row.refusal;
       o.hotkeys.push_back(key);
       return nullptr;
     }},
    {.name = "--key",
     .form = "T:NAME",
     .range = {0, 10'000'000},
     .help = u8"按下又放开一个键（当单击 看得到）",
     .refusal = u8"{name} 要 T:KEYS，例如 2.5:ctrl+F6，不是 {value}",
     .read = [](const OptionRow& row, const std::string& v, SimOptions& o) -> const char8_t* {
       SimOptions::Key key{};
       if (!ParseTimedKeys(v, static_cast<double>(row.range.max), key)) return row.refusal;
       o.keys.push_back(key);
       return nullptr;
     }},
    {.name = "--tray-click",
     .form = "T",
     .range = {0, 10'000'000},
     .help = u8"左键单击托盘图标",
     .refusal = u8"{name} 要一个秒数，不是 {value}",
     .read = [](const OptionRow& row, const std::string& v, SimOptions& o) -> const char8_t* {
       uint64_t at;
       // Zero is allowed here, unlike for the two limits, so a click can come at the very start.
       if (!ParseSeconds(v, static_cast<double>(row.range.max), at)) return row.refusal;
       o.trayClicks.push_back(at);
       return nullptr;
     }},
    {.name = "--window-at",
     .form = "T:TITLE[@L,T,R,B]",
     .range = {0, 10'000'000},
     .help = u8"在 T 秒时出现一个顶层窗口",
     .refusal = u8"{name} 要 {form}，例如 5:无标题 - 记事本，不是 {value}",
     .read = [](const OptionRow& row, const std::string& v, SimOptions& o) -> const char8_t* {
       SimOptions::Change change{SimOptions::Change::WindowAppears, 0, {}, {100, 100, 500, 400}, 0, std::nullopt};
       std::string rest;
       // The time is taken off before the "@" is looked for, so "5:A@0,0,10,10" is read as 5000
       // ms, title "A" and that rectangle.
       if (!SplitTimed(v, static_cast<double>(row.range.max), change.at, rest) || rest.empty()) return row.refusal;
       const size_t at = rest.rfind('@');
       // The title is cut only when a rectangle was read; otherwise the "@" remains part of it and
       // the default rectangle stays.
       if (at != std::string::npos && ParseRect(std::string_view(rest).substr(at + 1), change.rect)) rest.resize(at);
       size_t badOffset;
       if (!Utf8ToGbk(rest, change.text, badOffset)) return u8"{name}：标题不是 UTF-8，或在代码页 936 里写不出";
       o.changes.push_back(std::move(change));
       return nullptr;
     }},
    {.name = "--window-gone",
     .form = "T:TITLE",
     .range = {0, 10'000'000},
     .help = u8"在 T 秒时关掉标题是 TITLE 的窗口",
     .refusal = u8"{name} 要 {form}，不是 {value}",
     .read = [](const OptionRow& row, const std::string& v,
                SimOptions& o) { return ReadTimedName(row, v, o, SimOptions::Change::WindowCloses); }},
    {.name = "--paint-at",
     .form = "T:L,T,R,B=BBGGRR",
     .range = {0, 10'000'000},
     .help = u8"在 T 秒时把一个矩形涂成这个颜色\n（一个点：L,T,L+1,T+1）",
     .refusal = u8"{name} 要 {form}，不是 {value}",
     .read = [](const OptionRow& row, const std::string& v, SimOptions& o) -> const char8_t* {
       SimOptions::Change change{SimOptions::Change::Paint, 0, {}, {}, 0, std::nullopt};
       std::string rest;
       // An empty rest needs no test of its own, as it has no "=" and is refused below.
       if (!SplitTimed(v, static_cast<double>(row.range.max), change.at, rest)) return row.refusal;
       const size_t eq = rest.find('=');
       const std::string hex = eq == std::string::npos ? "" : rest.substr(eq + 1);
       char* end = nullptr;
       long long colour = 0;
       if (!hex.empty() && hex.size() <= 6 && isxdigit(static_cast<unsigned char>(hex[0])))
         colour = strtoll(hex.c_str(), &end, 16);
       // Follows the same rules as --paint. "3:10,20,11,21=FF" colours the single point (10,20)
       // red at 3000 ms, the right and bottom edges being excluded.
       if (eq == std::string::npos || !ParseRect(std::string_view(rest).substr(0, eq), change.rect) || !end ||
           *end != '\0')
         return row.refusal;
       change.colour = static_cast<uint32_t>(colour);
       o.changes.push_back(std::move(change));
       return nullptr;
     }},
    {.name = "--process-at",
     .form = "T:NAME",
     .range = {0, 10'000'000},
     .help = u8"在 T 秒时开始一个进程",
     .refusal = u8"{name} 要 {form}，例如 2:notepad.exe，不是 {value}",
     .read = [](const OptionRow& row, const std::string& v,
                SimOptions& o) { return ReadTimedName(row, v, o, SimOptions::Change::ProcessStarts); }},
    {.name = "--process-gone",
     .form = "T:NAME",
     .range = {0, 10'000'000},
     .help = u8"在 T 秒时结束这个名字的进程",
     .refusal = u8"{name} 要 {form}，不是 {value}",
     .read = [](const OptionRow& row, const std::string& v,
                SimOptions& o) { return ReadTimedName(row, v, o, SimOptions::Change::ProcessEnds); }},
    {.name = "--file-at",
     .form = "T:PATH",
     .range = {0, 10'000'000},
     .help = u8"在 T 秒时出现一个文件",
     .refusal = u8"{name} 要 {form}，例如 3:C:\\好了.txt，不是 {value}",
     .read = [](const OptionRow& row, const std::string& v,
                SimOptions& o) { return ReadTimedName(row, v, o, SimOptions::Change::FileAppears); }},
    {.name = "--file-gone",
     .form = "T:PATH",
     .range = {0, 10'000'000},
     .help = u8"在 T 秒时这个文件或目录被删掉",
     .refusal = u8"{name} 要 {form}，不是 {value}",
     .read = [](const OptionRow& row, const std::string& v,
                SimOptions& o) { return ReadTimedName(row, v, o, SimOptions::Change::FileGoes); }},
    {.name = "--opens",
     .form = "[D:]FILE=TITLE",
     .range = {0, 86'400},
     .help = u8"打开文件 FILE（写法相同或只是文件名相同）时，\nD 秒后（默认 1）出现窗口 TITLE；FILE 是 "
             u8".exe\n时也有它的进程",
     .refusal = u8"{name} 要 {form}，例如 notepad.exe=无标题 - 记事本，不是 {value}",
     .read = [](const OptionRow& row, const std::string& v, SimOptions& o) -> const char8_t* {
       // 1000 ms is the delay when the value names none.
       SimOptions::Open open{{}, {}, 1000};
       std::string rest = v;
       uint64_t after;
       std::string afterRest;
       // The leading delay is optional, and a drive letter is not mistaken for one: in
       // "C:\a.txt=T" the part before the colon is no number, so the split fails and the whole
       // value is kept. "2:notepad.exe=T" gives 2000 ms and "notepad.exe=T".
       if (SplitTimed(v, static_cast<double>(row.range.max), after, afterRest)) {
         open.afterMs = after;
         rest = afterRest;
       }
       const size_t eq = rest.find('=');
       // Splits at the first "=", so the title may contain others but the file may not. Neither
       // side may be empty.
       if (eq == std::string::npos || eq == 0 || eq + 1 == rest.size()) return row.refusal;
       size_t badOffset;
       if (!Utf8ToGbk(rest.substr(0, eq), open.file, badOffset) ||
           !Utf8ToGbk(rest.substr(eq + 1), open.title, badOffset))
         return u8"{name}：名字不是 UTF-8，或在代码页 936 里写不出";
       o.opens.push_back(std::move(open));
       return nullptr;
     }},
    {.name = "--box-open",
     .form = "MS",
     .range = {0, 86'400'000},
     .help = u8"消息框和信息窗口开着 MS 毫秒（{min}..{max}）",
     .refusal = u8"{name} 要 {min}..{max} 毫秒，不是 {value}",
     .read = [](const OptionRow& row, const std::string& v, SimOptions& o) -> const char8_t* {
       long long ms;
       if (!ParseInt(v, row.range.min, row.range.max, ms)) return row.refusal;
       o.boxOpenMs = static_cast<uint64_t>(ms);
       return nullptr;
     }},
    {.name = "--time",
     .form = "SECONDS",
     .range = {0, 10'000'000},
     .heading = u8"上限：",
     .help = u8"停止运行之前的虚拟秒数（默认 60，最多 {max}）",
     .refusal = u8"{name} 要一个大于 0、最多 {max} 的秒数，不是 {value}",
     .read = [](const OptionRow& row, const std::string& v, SimOptions& o) -> const char8_t* {
       uint64_t ms;
       // Zero needs its own test because ParseSeconds accepts it. A tiny time such as 0.0001 has
       // already become 1 ms and passes.
       if (!ParseSeconds(v, static_cast<double>(row.range.max), ms) || ms == 0) return row.refusal;
       o.timeLimitMs = ms;
       return nullptr;
     }},
    {.name = "--wall-limit",
     .form = "SECONDS",
     .range = {0, 86'400},
     .help = u8"真实时间的上限（默认 10 秒）",
     .refusal = u8"{name} 要一个大于 0、最多 {max} 的秒数，不是 {value}",
     .read = [](const OptionRow& row, const std::string& v, SimOptions& o) -> const char8_t* {
       uint64_t ms;
       if (!ParseSeconds(v, static_cast<double>(row.range.max), ms) || ms == 0) return row.refusal;
       o.wallLimitMs = ms;
       return nullptr;
     }},
    {.name = "--step-limit",
     .form = "N",
     .range = {1, 1'000'000'000'000LL},
     .help = u8"步数上限（默认 50000000）；一步是运行程序的一次\n消息处理：每行一次，等待时约每毫秒一次",
     .refusal = u8"{name} 要一个 {min}..{max} 的整数，不是 {value}",
     .read = [](const OptionRow& row, const std::string& v, SimOptions& o) -> const char8_t* {
       long long steps;
       if (!ParseInt(v, row.range.min, row.range.max, steps)) return row.refusal;
       o.stepLimit = static_cast<uint64_t>(steps);
       return nullptr;
     }},
    {.name = "--clock",
     .heading = u8"输出：",
     .help = u8"也列出 GetTickCount、Sleep 和消息处理",
     .read = [](const OptionRow&, const std::string&, SimOptions& o) -> const char8_t* {
       o.clock = true;
       return nullptr;
     }},
    {.name = "--lines",
     .help = u8"只列出执行过的行和它们的时间（行的记录），不列调用",
     .read = [](const OptionRow&, const std::string&, SimOptions& o) -> const char8_t* {
       o.lines = true;
       return nullptr;
     }},
    {.name = "--html",
     .form = "OUT",
     .help = u8"另外把运行画成一个网页 OUT：屏幕、窗口、光标的路径、\n编号的步骤、时间线和行的记录（不联网就能看）",
     .refusal = u8"{name} 要一个文件名",
     .read = [](const OptionRow& row, const std::string& v, SimOptions& o) -> const char8_t* {
       // An empty argument still counts as a value for the parser, so it has to be refused here.
       if (v.empty()) return row.refusal;
       o.html = v;
       return nullptr;
     }},
    {.name = "--json",
     .help = u8"输出 JSON 行而不是文字",
     .read = [](const OptionRow&, const std::string&, SimOptions& o) -> const char8_t* {
       o.json = true;
       return nullptr;
     }},
    {.name = "--encoding",
     .form = "ENC",
     .help = u8"按 ENC（utf-8 或 gbk）读取脚本，不自动判断",
     .refusal = u8"{name} 只能是 utf-8 或 gbk，不是 {value}",
     .read = [](const OptionRow& row, const std::string& v, SimOptions& o) -> const char8_t* {
       return ParseEncoding(v, o.encoding) ? nullptr : row.refusal;
     }},
};

// `text` with the row's parts in place of {name}, {form}, {min}, {max} and
// {value}, in one pass: a value that holds "{max}" is written as it is.
std::string Fill(const char8_t* text, const OptionRow& row, const std::string& value = std::string()) {
  // The literals are UTF-8 already, so their bytes are read as char without conversion.
  const std::string_view t(reinterpret_cast<const char*>(text));
  std::string out;
  for (size_t i = 0; i < t.size();) {
    const size_t open = t.find('{', i);
    // With no brace left, open is npos and the length becomes larger than what remains, so substr
    // takes the rest before the loop ends.
    out.append(t.substr(i, open - i));
    if (open == std::string_view::npos) break;
    const size_t close = t.find('}', open);
    // A brace that is never closed is ordinary text and is copied as it stands.
    if (close == std::string_view::npos) {
      out.append(t.substr(open));
      break;
    }
    const std::string_view key = t.substr(open + 1, close - open - 1);
    if (key == "name")
      out += row.name;
    else if (key == "form")
      out += row.form ? row.form : "";
    else if (key == "min")
      out += std::to_string(row.range.min);
    else if (key == "max")
      out += std::to_string(row.range.max);
    else if (key == "value")
      out += value;
    else
      out.append(t.substr(open, close - open + 1));  // no part of the row: as written
    i = close + 1;
  }
  return out;
}

// Matches the full name and returns nullptr for anything else, which the parser takes as an
// unknown option or a file name.
const OptionRow* Find(const std::string& name) {
  for (const OptionRow& row : kRows) {
    if (name == row.name) return &row;
  }
  return nullptr;
}

std::string BuildHelp() {
  std::string help =
      U8(u8"用法：tamblo sim FILE [选项]\n"
         u8"\n"
         u8"在模拟的桌面上运行 FILE（打包好的程序，或代码页 936、UTF-8 的脚本）的主段，\n"
         u8"边运行边列出它的每一次调用和虚拟时间，最后列出运行留下的桌面。真实的桌面\n"
         u8"不受影响。每次调用列在产生它的脚本行（段、文件里的行号、行的文字）下面，\n"
         u8"程序自己的调用（启动、热键、托盘、退出）也注明；时间或上限停下运行时，最后\n"
         u8"说明它停在哪一行、在做什么（延时还剩多少、等哪个键或时间、消息框、在哪几行\n"
         u8"之间循环检查什么）。\n"
         u8"运行的开始和打包好的程序一样：文件头写着 自启动 就自己开始，\n"
         u8"否则在 0.5 秒时按它的启动热键（没有就直接开始；启动热键注册不了时不开始，\n"
         u8"并且说明）。\n"
         u8"时间到了像停止热键那样停止运行，脚本按着的键和鼠标键仍然按着（用 --press 给的\n"
         u8"Alt+P 会松开它们）。模拟的程序是 C:\\NAME.exe（NAME 取自 FILE）：它的进程在进程\n"
         u8"列表里，结束它就结束程序；相对路径相对于当前目录 C:\\。\n"
         u8"\n");
  // "  --option VALUE" in a column of 30, then the help line; its further
  // lines under the first.
  constexpr size_t kColumn = 30;
  // As wide as the two leading blanks and the column together, so continued help lines start under
  // the first.
  const std::string indent(2 + kColumn, ' ');
  const size_t rows = sizeof kRows / sizeof kRows[0];
  for (size_t i = 0; i < rows; ++i) {
    const OptionRow& row = kRows[i];
    // Comes before the skip below, so a heading is written even for a row that has no help of its
    // own.
    if (row.heading) help += U8(row.heading) + "\n";
    if (!row.help) continue;
    std::string usage = std::string(row.name) + (row.form ? std::string(" ") + row.form : "");
    // Collects the rows that share this line, up to the first that has its own help or no joiner.
    // This gives "--file PATH, --dir PATH" and "--mixer LEVEL | --no-mixer".
    for (size_t j = i + 1; j < rows && !kRows[j].help && kRows[j].joiner; ++j)
      usage += U8(kRows[j].joiner) + kRows[j].name + (kRows[j].form ? std::string(" ") + kRows[j].form : "");
    // Pads to the column, but keeps at least one blank when the usage is as long as the column or
    // longer. "--file PATH, --dir PATH" has 23 characters and gets 7 blanks.
    usage.resize(std::max(usage.size() + 1, kColumn), ' ');
    const std::string text = Fill(row.help, row);
    help += "  " + usage;
    // Writes the help text line by line. For the last line end is npos, which makes substr take
    // the rest, and the loop stops before another indent is added.
    for (size_t from = 0;;) {
      const size_t end = text.find('\n', from);
      help += text.substr(from, end - from) + "\n";
      if (end == std::string::npos) break;
      help += indent;
      from = end + 1;
    }
  }
  return help + U8(u8"\n"
                   u8"退出状态：0 运行正常结束；1 运行静默中止、文件读不了或输出写不成；2 用法不对；\n"
                   u8"3 到了真实时间或步数的上限，运行被停下。\n");
}

}  // namespace

// Tells a flag from an option with a value by the row's form, the same test ParseSimOptions uses,
// so both agree on whether the next argument belongs to it.
SimOptionKind SimOptionKindOf(const std::string& name) {
  const OptionRow* row = Find(name);
  return !row ? SimOptionKind::Unknown : row->form ? SimOptionKind::Value : SimOptionKind::Flag;
}

const char8_t* SimHelp() {
  // Built on the first call and kept until the program ends, so the returned pointer stays valid
  // and callers must not free it.
  static const std::string help = BuildHelp();
  return reinterpret_cast<const char8_t*>(help.c_str());
}

// Goes through the arguments once, from left to right. The order of the tests matters: a flag is
// handled before the check for a missing value, and an option with a value only after it.
SimParse ParseSimOptions(const std::vector<std::string>& args, SimOptions& options) {
  auto refuse = [](std::string message, bool withHelp = false) {
    return SimParse{SimParse::Refused, std::move(message), withHelp};
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    const OptionRow* row = Find(a);
    // Ends the parsing straight away, so mistakes further along are not reported. Right after an
    // option that takes a value, "--help" is consumed as that value and does not reach this test.
    if (a == "--help" || a == "-h") return SimParse{SimParse::Help, std::string(), false};
    if (row && !row->form) {
      // The result can be ignored because the readers of the flags return nullptr without
      // exception.
      row->read(*row, std::string(), options);
    } else if (!a.empty() && a[0] == '-' && !hasValue) {
      // Reached by a known option that lacks its value and by an unknown one in last place, which
      // is why the message names both possibilities.
      return refuse(U8(u8"选项 ") + a + U8(u8" 要跟一个值，或者没有这个选项"), true);
    } else if (row) {
      // Takes the next argument whatever it begins with, so a negative position such as "--cursor
      // -5,10" works. The increment keeps the loop from reading the value again as an option.
      const std::string& value = args[++i];
      if (const char8_t* refusal = row->read(*row, value, options)) return refuse(Fill(refusal, *row, value));
    } else if (!a.empty() && a[0] == '-') {
      return refuse(U8(u8"没有这个选项：") + a, true);
    } else if (options.file.empty()) {
      // The first argument that does not begin with "-" is the file. An empty argument also comes
      // here, leaves the name empty and is caught after the loop.
      options.file = a;
    } else {
      return refuse(U8(u8"只能运行一个文件"));
    }
  }
  if (options.file.empty()) return refuse(U8(u8"要有一个文件"), true);
  return {};
}

}  // namespace tamblo
