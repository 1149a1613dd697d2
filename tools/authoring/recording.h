// A recording of the desktop's mouse buttons and keys, made into a package
// that the runner plays back. The events come from the recorder (low-level
// hooks on Windows); everything from the events on is portable.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tamblo {

struct InputEvent {
  // Move: the cursor while a button is held (the points of a drag).
  enum class Kind { ButtonDown, ButtonUp, KeyDown, KeyUp, Wheel, Move };
  enum Button { kLeft = 0, kRight = 1, kMiddle = 2, kSide = 3 };
  Kind kind = Kind::KeyDown;
  int button = kLeft;    // buttons only
  uint32_t vk = 0;       // keys only: the virtual-key code the hook reports
  int32_t x = 0, y = 0;  // buttons and moves: the cursor, in the same coordinates as SetCursorPos
  uint32_t timeMs = 0;   // event time in milliseconds (any origin; differences count)
  // Button presses: the top-level window under the cursor, its title in code
  // page 936 ("" when there is none or it has a character code page 936
  // lacks) and its top-left corner.
  std::string windowTitle;
  int32_t windowLeft = 0, windowTop = 0;
};

struct RecordingOptions {
  std::string startHotkey = "CTRL+F5";  // header texts, as a script writes them
  std::string stopHotkey = "CTRL+F6";
  std::string sectionName;      // the package name (see SectionNameOfFile)
  uint32_t minPauseMs = 50;     // shorter pauses are merged into the next delay
  uint32_t leadInMs = 500;      // first statement: lets the start hotkey's keys be released
  std::string note;             // the section's skipped first line, after "//"
  bool windowRelative = true;   // presses on a window written relative to it
  bool text = false;            // runs of typed characters as 输入文字
  int dragSteps = 8;            // the most intermediate points kept of one drag (0: none)
  uint32_t speedPercent = 100;  // the delays are divided by speedPercent / 100
  uint32_t maxPauseMs = 0;      // longer delays are cut to this (0: none are)
};

struct RecordedPackage {
  std::string text;                  // code page 936, every line ended by CR LF
  std::vector<std::string> leftOut;  // what the runner cannot repeat, one entry per kind (code page 936)
  int statements = 0;                // statement lines between the lead-in and the end line
};

// The runner's key name of a virtual-key code, or "" when it has none. The
// left and right Shift, Ctrl and Alt keys that a low-level hook reports are
// the runner's SHIFT, CONTROL and MENU. Where a key has two names the first
// in the runner's table is used ("SUBTRACT", not "-s").
std::string KeyNameOfVk(uint32_t vk);

// "" when `text` is a hotkey the runner registers ("CTRL+F5", "F10") or,
// for the start, "自启动" or "无", and for the stop "无"; otherwise why not.
std::string HotkeyProblem(std::string_view text, bool start);

// The package name for a recording saved as `path`: the file name without
// its folder and last extension, in code page 936. "" when no usable name
// remains (empty, blanks around it, or "结束").
std::string SectionNameOfFile(std::string_view path);

// Builds the package: the header, the name line, the note line the runner
// skips, the lead-in delay, the statements, a comment listing what was left
// out, and the end line.
//  - A button press or release is preceded by 鼠标移至 when the cursor is
//    elsewhere than at the last one, written before the delay that leads up
//    to the button; a press and its release at the same point with no pause
//    worth a delay between them become one 单击 line.
//  - Key presses and releases become 键盘[name]按下/弹起, or 单击 the same way.
//    A release whose press was not recorded (the keys of the hotkey that
//    started the recording) is dropped, as is a button release likewise.
//  - A pause of at least minPauseMs before an event becomes 延时[n]毫秒,
//    rounded to 10 ms; shorter pauses are carried into the next delay, so
//    the played-back events keep their times to within 5 ms plus the merge
//    threshold and never drift.
//  - The middle and side buttons, the wheel and keys without a key name have
//    no statement: they are left out and listed (in leftOut and as comments).
//  - With windowRelative, a press on a window whose title the runner can
//    find is 定位窗口[title] and 鼠标偏移 by the point's place in the window
//    (150 ms apart, taken from the pause that follows; a press within a
//    second of one on the same unmoved window is an offset from it), so the playback
//    follows a window that has moved. Before the first
//    press on a window (and again after presses elsewhere) the playback
//    waits, 100 ms at a time, until a window of that title exists. A move
//    or release while the button is held is an offset from the point before,
//    so a drag that moves the window still lands where it was recorded.
//  - A drag keeps up to dragSteps of its recorded points, spread evenly.
//  - With text, a run of at least two typed characters (letters, digits,
//    space and the US-layout punctuation, Shift included) is one 输入文字,
//    which the runner types through the clipboard.
//  - speedPercent and maxPauseMs shorten the delays; the times are then no
//    longer those recorded.
RecordedPackage BuildRecordedPackage(const std::vector<InputEvent>& events, const RecordingOptions& options);

// A hotkey as RegisterHotKey takes it: MOD_ALT 1, MOD_CONTROL 2, MOD_SHIFT 4.
struct Hotkey {
  uint32_t modifiers = 0;
  uint32_t vk = 0;
};
// "CTRL+F11" or "F11" with the runner's modifier and key names; false otherwise.
bool ParseHotkey(std::string_view text, Hotkey& out);

// Collects the events of one recording until the stop hotkey. The stop is
// seen in the event stream itself (the recorder's hook sees the keys before
// any hotkey message could come), so neither its key nor the presses of its
// modifiers that lead up to it are recorded.
class RecordingSession {
 public:
  explicit RecordingSession(Hotkey stop) : stop_(stop) {}
  // False once the stop hotkey has been pressed: this event and every later one are not recorded.
  bool Add(const InputEvent& event);
  bool Stopped() const { return stopped_; }
  const std::vector<InputEvent>& Events() const { return events_; }

 private:
  Hotkey stop_;
  uint32_t held_ = 0;  // modifier flags of the Shift, Ctrl and Alt keys now down
  bool stopped_ = false;
  std::vector<InputEvent> events_;
};

}  // namespace tamblo
