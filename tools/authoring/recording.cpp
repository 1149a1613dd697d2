#include "recording.h"

#include <cstdio>
#include <algorithm>
#include <set>

#include "statement_lines.h"
#include "script/key_names.h"
#include "script/script_package.h"
#include "script/statement_forms.h"
#include "script/statement_text.h"

namespace tamblo {

namespace {

uint32_t NormalisedVk(uint32_t vk) {
  switch (vk) {
    case 0xA0:
    case 0xA1: return 16;  // VK_LSHIFT, VK_RSHIFT
    case 0xA2:
    case 0xA3: return 17;  // VK_LCONTROL, VK_RCONTROL
    case 0xA4:
    case 0xA5: return 18;  // VK_LMENU, VK_RMENU
    default: return vk;
  }
}

uint32_t ModifierFlagOfVk(uint32_t vk) {
  switch (NormalisedVk(vk)) {
    case 16: return 4;
    case 17: return 2;
    case 18: return 1;
    default: return 0;
  }
}

std::string UnnamedKeyText(uint32_t vk) {
  char buffer[64];
  if (vk >= 124 && vk <= 135) {
    snprintf(buffer, sizeof buffer, "按键 F%u（虚拟键码 %u）", vk - 111, vk);
  } else if (vk == 44) {
    snprintf(buffer, sizeof buffer, "按键 PrintScreen（虚拟键码 44）");
  } else if (vk == 145) {
    snprintf(buffer, sizeof buffer, "按键 ScrollLock（虚拟键码 145）");
  } else {
    snprintf(buffer, sizeof buffer, "按键（虚拟键码 %u）", vk);
  }
  return buffer;
}

// The pause between 定位窗口 and its 鼠标偏移 (counted in the delays that follow).
constexpr uint32_t kLocatePauseMs = 150;

// A press on the window of the press before, this soon after it and with the
// window where it was, is an offset from that press: locating the window
// again (and its pause) would pull a double click apart.
constexpr uint32_t kSameWindowMs = 1000;

// What the left-out middle and side buttons are called in the list of what was left out.
const char* const kUnrecordedButtonNames[] = {"鼠标中键", "鼠标侧键"};

// One statement (or click, or typed text) at a moment of the recording.
struct Step {
  uint32_t at;  // ms since the first event
  enum Type { kButton, kKey, kMove, kText } type;
  int code;  // button index or virtual-key code
  enum { kDown, kUp, kClick } what;
  int32_t x, y;
  const InputEvent* press;  // button presses: the event, with its window
  std::string text;         // kText: the characters, ASCII
};

// The character a key types on the US layout, with or without Shift; 0 for none.
char TypedChar(uint32_t vk, bool shift) {
  if (vk >= 'A' && vk <= 'Z') return static_cast<char>(shift ? vk : vk - 'A' + 'a');
  if (vk >= '0' && vk <= '9') return shift ? ")!@#$%^&*("[vk - '0'] : static_cast<char>(vk);
  if (vk == 0x20) return ' ';
  static constexpr struct {
    uint32_t vk;
    char plain, shifted;
  } kPunctuation[] = {{0xBA, ';', ':'},  {0xBB, '=', '+'}, {0xBC, ',', '<'}, {0xBD, '-', '_'},
                      {0xBE, '.', '>'},  {0xBF, '/', '?'}, {0xC0, '`', '~'}, {0xDB, '[', '{'},
                      {0xDC, '\\', '|'}, {0xDD, ']', '}'}, {0xDE, '\'', '"'}};
  for (const auto& p : kPunctuation) {
    if (p.vk == vk) return shift ? p.shifted : p.plain;
  }
  return 0;
}

// Replaces each run of key steps that types at least two characters, with
// no Ctrl or Alt held and every key of it released within it, by one text step.
std::vector<Step> WithTypedText(const std::vector<Step>& steps) {
  std::vector<Step> out;
  uint32_t held = 0;  // modifier flags down before the step looked at
  size_t i = 0;
  while (i < steps.size()) {
    // The longest run from i that ends with nothing held, and its text.
    size_t end = i, j = i;
    std::string typed, kept;
    bool shift = false;
    std::set<uint32_t> down;
    if (held == 0) {
      for (; j < steps.size() && steps[j].type == Step::kKey; ++j) {
        const uint32_t vk = static_cast<uint32_t>(steps[j].code);
        const bool press = steps[j].what == Step::kDown;
        if (steps[j].what == Step::kClick) {
          if (vk != 16) {
            const char c = TypedChar(vk, shift);
            if (c == 0) break;
            typed += c;
          }
        } else if (vk == 16) {
          shift = press;
        } else if (press) {
          const char c = TypedChar(vk, shift);
          if (c == 0) break;
          typed += c;
          down.insert(vk);
        } else if (!down.erase(vk)) {
          break;
        }
        if (!shift && down.empty()) end = j + 1, kept = typed;
      }
    }
    if (kept.size() >= 2 && TypeTextLine(kept).ok) {
      Step text = steps[i];
      text.type = Step::kText;
      text.text = kept;
      out.push_back(text);
      i = end;
      continue;
    }
    const Step& s = steps[i];
    if (s.type == Step::kKey && s.what != Step::kClick) {
      const uint32_t flag = ModifierFlagOfVk(static_cast<uint32_t>(s.code));
      held = s.what == Step::kDown ? (held | flag) : (held & ~flag);
    }
    out.push_back(s);
    ++i;
  }
  return out;
}

// Up to `most` of the points, spread evenly, the last one always kept (it
// leads up to the release).
void AppendDragPoints(std::vector<Step>& steps, const std::vector<Step>& moves, int most) {
  const size_t n = moves.size(), keep = std::min(n, static_cast<size_t>(std::max(most, 0)));
  for (size_t k = 1; k <= keep; ++k) steps.push_back(moves[k * n / keep - 1]);
}

std::string Str(Text t) { return std::string(t); }

// The statements are written with the runner's own keywords and words, so
// each line is dispatched to the form it was written for.
std::string ButtonStatement(int button, int what) {
  // By button (left, right), then by Step::what (press, release, click).
  static constexpr FormId kForms[2][3] = {{FormId::LeftDown, FormId::LeftUp, FormId::LeftClick},
                                          {FormId::RightDown, FormId::RightUp, FormId::RightClick}};
  return Str(FormOf(kForms[button][what]).keyword);
}

std::string KeyStatement(uint32_t vk, int what) {
  static constexpr KeyAction kActions[] = {KeyAction::Press, KeyAction::Release, KeyAction::Click};
  return Str(FormOf(FormId::Keyboard).keyword) + "[" + KeyNameOfVk(vk) + "]" +
         Str(WordOf(kKeyboardActions, kActions[what]));
}

std::string MoveStatement(int32_t x, int32_t y) {
  return Str(FormOf(FormId::MoveCursor).keyword) + "[X" + std::to_string(x) + "Y" + std::to_string(y) + "]";
}

std::string DelayStatement(uint64_t ms) {
  return Str(FormOf(FormId::Delay).keyword) + "[" + std::to_string(ms) + "]" + Str(WordOf(kDelayUnits, 1));
}

}  // namespace

std::string KeyNameOfVk(uint32_t vk) { return Str(VkToKeyName(static_cast<int32_t>(NormalisedVk(vk)))); }

bool ParseHotkey(std::string_view text, Hotkey& out) {
  // As a stop text: 无 registers nothing, and 自启动 is no key name.
  const HotkeyKeys keys = RegisteredHotkey(text, false);
  if (!keys.registers) return false;
  out = {keys.modifiers, keys.vk};
  return true;
}

std::string HotkeyProblem(std::string_view text, bool start) {
  if (text == kNoHotkey || (start && text == kAutoStart)) return "";
  Hotkey h;
  if (!ParseHotkey(text, h))
    return "“" + std::string(text) + "”不是热键（写成 CTRL+F5、SHIFT+F2、ALT+F12 或 F10；修饰键只能有一个）";
  if (h.modifiers == 1 && h.vk == 'P') return "ALT+P 是运行器的紧急停止热键";
  if (text.find_first_of("[]<>") != std::string_view::npos) return "热键里不能有方括号或尖括号";
  return "";
}

std::string SectionNameOfFile(std::string_view path) {
  size_t start = 0;
  for (size_t i = 0; i < path.size(); ++i) {
    const auto c = static_cast<unsigned char>(path[i]);
    if (c >= 0x81 && c <= 0xFE && i + 1 < path.size()) {
      ++i;  // a two-byte character: its second byte is no separator
      continue;
    }
    if (c == '/' || c == '\\' || c == ':') start = i + 1;
  }
  std::string_view name = path.substr(start);
  const size_t dot = name.rfind('.');
  if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
  if (name.empty() || Trimmed(name) != name || name == kEndLine) return "";
  if (name.find_first_of("\r\n") != std::string_view::npos) return "";
  return std::string(name);
}

bool RecordingSession::Add(const InputEvent& event) {
  if (stopped_) return false;
  if (event.kind == InputEvent::Kind::KeyDown || event.kind == InputEvent::Kind::KeyUp) {
    const uint32_t flag = ModifierFlagOfVk(event.vk);
    const bool down = event.kind == InputEvent::Kind::KeyDown;
    if (down && flag == 0 && NormalisedVk(event.vk) == stop_.vk && held_ == stop_.modifiers) {
      stopped_ = true;
      // The presses of the hotkey's modifiers just before it belong to it.
      while (!events_.empty() && events_.back().kind == InputEvent::Kind::KeyDown &&
             (ModifierFlagOfVk(events_.back().vk) & stop_.modifiers) != 0)
        events_.pop_back();
      return false;
    }
    if (flag != 0) held_ = down ? (held_ | flag) : (held_ & ~flag);
  }
  events_.push_back(event);
  return true;
}

RecordedPackage BuildRecordedPackage(const std::vector<InputEvent>& events, const RecordingOptions& options) {
  RecordedPackage out;
  std::vector<Step> steps;
  std::vector<std::pair<std::string, int>> leftOut;  // description and count, in the order first seen
  auto leaveOut = [&](const std::string& what) {
    for (auto& [w, n] : leftOut) {
      if (w == what) {
        ++n;
        return;
      }
    }
    leftOut.emplace_back(what, 1);
  };
  std::set<uint32_t> keysDown;
  std::set<int> buttonsDown;
  std::vector<Step> drag;        // the points of the drag under way, to be thinned
  int32_t lastX = 0, lastY = 0;  // the point of the last button or drag point
  // Times from the first event; the first kept step moves the origin to itself below.
  const uint32_t origin = events.empty() ? 0 : events.front().timeMs;
  for (const InputEvent& e : events) {
    const uint32_t at = e.timeMs - origin;
    if (e.kind != InputEvent::Kind::Move && !drag.empty()) {
      AppendDragPoints(steps, drag, options.dragSteps);
      drag.clear();
    }
    switch (e.kind) {
      case InputEvent::Kind::Wheel: leaveOut("鼠标滚轮"); break;
      case InputEvent::Kind::Move:
        if (!buttonsDown.empty() && (e.x != lastX || e.y != lastY)) {
          drag.push_back({at, Step::kMove, 0, Step::kDown, e.x, e.y, nullptr, {}});
          lastX = e.x;
          lastY = e.y;
        }
        break;
      case InputEvent::Kind::ButtonDown:
      case InputEvent::Kind::ButtonUp: {
        if (e.button != InputEvent::kLeft && e.button != InputEvent::kRight) {
          leaveOut(kUnrecordedButtonNames[e.button == InputEvent::kMiddle ? 0 : 1]);
          break;
        }
        const bool down = e.kind == InputEvent::Kind::ButtonDown;
        if (!down && !buttonsDown.erase(e.button)) break;  // pressed before the recording began
        if (down) buttonsDown.insert(e.button);
        lastX = e.x;
        lastY = e.y;
        steps.push_back(
            {at, Step::kButton, e.button, down ? Step::kDown : Step::kUp, e.x, e.y, down ? &e : nullptr, {}});
        break;
      }
      case InputEvent::Kind::KeyDown:
      case InputEvent::Kind::KeyUp: {
        const uint32_t vk = NormalisedVk(e.vk);
        if (KeyNameOfVk(vk).empty()) {
          leaveOut(UnnamedKeyText(vk));
          break;
        }
        const bool down = e.kind == InputEvent::Kind::KeyDown;
        if (!down && !keysDown.erase(vk)) break;
        if (down) keysDown.insert(vk);
        steps.push_back({at, Step::kKey, static_cast<int>(vk), down ? Step::kDown : Step::kUp, 0, 0, nullptr, {}});
        break;
      }
    }
  }
  if (!drag.empty()) AppendDragPoints(steps, drag, options.dragSteps);
  // The playback starts with the first step, not with events dropped before it
  // (the releases of the hotkey that started the recording).
  if (!steps.empty()) {
    const uint32_t first = steps.front().at;
    for (Step& st : steps) st.at -= first;
  }
  // A press followed at once by its own release (same place for a button) is a click.
  std::vector<Step> merged;
  for (size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    if (s.what == Step::kDown && s.type != Step::kMove && i + 1 < steps.size()) {
      const Step& n = steps[i + 1];
      if (n.what == Step::kUp && n.type == s.type && n.code == s.code && n.x == s.x && n.y == s.y &&
          n.at - s.at < options.minPauseMs) {
        merged.push_back(s);
        merged.back().what = Step::kClick;
        ++i;
        continue;
      }
    }
    merged.push_back(s);
  }
  if (options.text) merged = WithTypedText(merged);

  std::string body;
  auto line = [&](const std::string& text) { body += text + "\r\n"; };
  uint64_t scheduled = 0;  // ms of recorded time the delays written so far stand for
  bool cursorKnown = false, pressRelative = false;
  int32_t cursorX = 0, cursorY = 0;
  std::string waitedFor;  // the window the playback last waited for
  int waits = 0;
  const InputEvent* lastPress = nullptr;
  uint32_t lastPressAt = 0;
  for (size_t i = 0; i < merged.size(); ++i) {
    const Step& s = merged[i];
    // The cursor goes to a button's point before the pause that leads up to
    // the button, not just before the button: where it was in between was
    // not recorded, and a button sent right after a cursor move can land at
    // the old point (seen under Wine's virtual desktop, about one run in two).
    const bool press = s.type == Step::kButton && s.what != Step::kUp;
    bool placed = false;
    // A press soon after one on the same window, which has not moved (a
    // double click, say): an offset from the point before, with no pause.
    const bool soonAfter = press && lastPress && pressRelative && s.press->windowTitle == lastPress->windowTitle &&
                           s.press->windowLeft == lastPress->windowLeft && s.press->windowTop == lastPress->windowTop &&
                           s.at - lastPressAt < kSameWindowMs;
    if (soonAfter) {
      placed = true;
    } else if (press && options.windowRelative && !s.press->windowTitle.empty()) {
      const std::string& title = s.press->windowTitle;
      const StatementLine locate = WindowPointLines(title, s.x - s.press->windowLeft, s.y - s.press->windowTop);
      const StatementLine wait = WaitForWindowLines(title, "等窗口" + std::to_string(waits + 1));
      if (locate.ok && (wait.ok || title == waitedFor)) {
        if (title != waitedFor) {
          line(wait.text);
          out.statements += 2;
          ++waits;
          waitedFor = title;
        }
        // A pause between the corner and the offset: under Wine the cursor
        // read right after a move can still be the old one, and the offset
        // is taken from it (2 of 3 playbacks right with 30 ms, 4 of 5 with 150).
        const size_t split = locate.text.find("\r\n");
        line(locate.text.substr(0, split));
        line(DelayStatement(kLocatePauseMs));
        line(locate.text.substr(split + 2));
        if (i != 0) scheduled += kLocatePauseMs;  // the first one comes before the lead-in
        out.statements += 3;
        placed = true;
      }
    }
    if (press) {
      pressRelative = placed;
      lastPress = s.press;
      lastPressAt = s.at;
    }
    if (press && !placed) waitedFor.clear();
    const bool moves = s.type == Step::kButton || s.type == Step::kMove;
    if ((!placed || soonAfter) && moves && (!cursorKnown || cursorX != s.x || cursorY != s.y) &&
        s.type != Step::kMove) {
      // A release, a press soon after one on the same window, or a press
      // elsewhere than on a window the runner can find.
      if (pressRelative && (s.what == Step::kUp || soonAfter) && cursorKnown) {
        line(Str(FormOf(FormId::OffsetCursor).keyword) + "[X" + std::to_string(s.x - cursorX) + "Y" +
             std::to_string(s.y - cursorY) + "]");
      } else {
        line(MoveStatement(s.x, s.y));
      }
      ++out.statements;
    }
    if (i == 0) {
      line(DelayStatement(options.leadInMs));
    } else if (s.at >= scheduled + options.minPauseMs) {
      const uint64_t pause = (s.at - scheduled + 5) / 10 * 10;
      scheduled += pause;
      uint64_t written = (pause * 100 / std::max<uint32_t>(options.speedPercent, 1) + 5) / 10 * 10;
      if (options.maxPauseMs != 0 && written > options.maxPauseMs) written = options.maxPauseMs;
      if (written > 0) {
        line(DelayStatement(written));
        ++out.statements;
      }
    }
    switch (s.type) {
      case Step::kButton: line(ButtonStatement(s.code, s.what)); break;
      case Step::kKey: line(KeyStatement(static_cast<uint32_t>(s.code), s.what)); break;
      case Step::kText: line(TypeTextLine(s.text).text); break;
      case Step::kMove:
        // A point of a drag: from the one before, so a window dragged along stays under it.
        if (pressRelative) {
          line(Str(FormOf(FormId::OffsetCursor).keyword) + "[X" + std::to_string(s.x - cursorX) + "Y" +
               std::to_string(s.y - cursorY) + "]");
        } else {
          line(MoveStatement(s.x, s.y));
        }
        break;
    }
    ++out.statements;
    if (moves) {
      cursorKnown = true;
      cursorX = s.x;
      cursorY = s.y;
    }
  }
  if (merged.empty()) line(DelayStatement(options.leadInMs));
  for (const auto& [what, count] : leftOut) {
    out.leftOut.push_back(what + "：" + std::to_string(count) + " 次");
    line(Str(kCommentMark) + " 未录下（运行器没有对应的语句或键名）：" + out.leftOut.back());
  }
  // Keys and buttons still down when the recording stopped: released here,
  // since the runner never releases them by itself and the user's desktop
  // would be left with them pressed after every playback.
  if (!keysDown.empty() || !buttonsDown.empty()) {
    line(Str(kCommentMark) + " 录制结束时仍按着的键：在这里松开");
    for (uint32_t vk : keysDown) line(KeyStatement(vk, Step::kUp));
    for (int b : buttonsDown) line(ButtonStatement(b, Step::kUp));
  }
  const std::string note = options.note.empty() ? "由 Tamblo 录制" : options.note;
  out.text = "[" + options.startHotkey + "]<" + options.stopHotkey + ">\r\n" + options.sectionName + "\r\n" +
             Str(kCommentMark) + " " + note + "\r\n" + body + Str(kEndLine) + "\r\n";
  return out;
}

}  // namespace tamblo
