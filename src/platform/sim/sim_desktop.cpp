#include "platform/sim/sim_desktop.h"

#include <algorithm>
#include <climits>

namespace tamblo {

namespace {

std::string Num(long long v) { return std::to_string(v); }
std::string Quoted(ByteText t) { return "\"" + std::string(t) + "\""; }

template <typename... T>
std::string Args(const T&... parts) {
  std::string out;
  ((out += (out.empty() ? "" : ", "), out += parts), ...);
  return out;
}

// Set-1 scan codes of the keys scripts commonly name.
uint32_t ScanCodeOf(uint32_t vk) {
  static const char kLetters[] = "\x1E\x30\x2E\x20\x12\x21\x22\x23\x17\x24\x25\x26\x32\x31\x18\x19\x10\x13\x1F\x14\x16\x2F\x11\x2D\x15\x2C";
  if (vk >= 'A' && vk <= 'Z') return static_cast<unsigned char>(kLetters[vk - 'A']);
  if (vk >= '1' && vk <= '9') return 0x02 + (vk - '1');
  if (vk == '0') return 0x0B;
  if (vk >= 0x70 && vk <= 0x79) return 0x3B + (vk - 0x70);  // F1..F10
  switch (vk) {
    case 0x7A: return 0x57;  // F11
    case 0x7B: return 0x58;  // F12
    case 0x08: return 0x0E;
    case 0x09: return 0x0F;
    case 0x0D: return 0x1C;
    case 0x10: return 0x2A;
    case 0x11: return 0x1D;
    case 0x12: return 0x38;
    case 0x14: return 0x3A;
    case 0x1B: return 0x01;
    case 0x20: return 0x39;
    default: return 0;
  }
}

}  // namespace

SimDesktop::SimDesktop() = default;

void SimDesktop::SetScreenSize(int32_t width, int32_t height) {
  screenWidth_ = width;
  screenHeight_ = height;
}

void SimDesktop::Record(const char* name, std::string args) { log_.push_back({now_, name, std::move(args), {}}); }

void SimDesktop::RecordClock(const char* name, std::string args) {
  if (logClockAndPump_) Record(name, std::move(args));
}

std::vector<std::string> SimDesktop::CallsTo(const std::string& name) const {
  std::vector<std::string> out;
  for (const SimCall& call : log_) {
    if (call.name == name) out.push_back(call.Text());
  }
  return out;
}

// ---- schedule and pump ----

void SimDesktop::Schedule(uint64_t at, std::function<void()> deliver) {
  Event e{at, seq_++, std::move(deliver)};
  auto pos = std::upper_bound(schedule_.begin(), schedule_.end(), e, [](const Event& a, const Event& b) {
    return a.time < b.time || (a.time == b.time && a.seq < b.seq);
  });
  schedule_.insert(pos, std::move(e));
}

void SimDesktop::ScheduleKeys(uint64_t at, uint32_t modifiers, uint32_t vk) {
  Schedule(at, [this, modifiers, vk] { DeliverHotKey(modifiers, vk); });
}

void SimDesktop::ScheduleTrayClick(uint64_t at) {
  Schedule(at, [this] {
    if (Events() && tray_.created && !tray_.removed && tray_.visible) Events()->TI_exClick();
  });
}

void SimDesktop::ScheduleMenuItem(uint64_t at, int item) {
  Schedule(at, [this, item] {
    if (Events() && tray_.created && !tray_.removed && tray_.visible) Events()->OnMenuItem(item);
  });
}

void SimDesktop::ScheduleAction(uint64_t at, std::function<void()> action) { Schedule(at, std::move(action)); }

void SimDesktop::DeliverHotKey(uint32_t modifiers, uint32_t vk) {
  for (const auto& [id, key] : hotKeys_) {
    if (key.modifiers == modifiers && key.vk == vk) {
      if (Events()) Events()->WMHotKey(id);
      return;
    }
  }
}

uint64_t SimDesktop::NextDue() const {
  uint64_t due = schedule_.empty() ? UINT64_MAX : schedule_.front().time;
  for (const auto& [id, timer] : timers_) due = std::min(due, timer.due);
  return due;
}

bool SimDesktop::DeliverOne() {
  uint64_t eventDue = schedule_.empty() ? UINT64_MAX : schedule_.front().time;
  int timerId = 0;
  uint64_t timerDue = UINT64_MAX;
  for (const auto& [id, timer] : timers_) {
    if (timer.due < timerDue) {
      timerDue = timer.due;
      timerId = id;
    }
  }
  if (eventDue <= now_ && eventDue <= timerDue) {
    // Taken off the schedule first, so a handler that pumps sees later events.
    std::function<void()> deliver = std::move(schedule_.front().deliver);
    schedule_.erase(schedule_.begin());
    deliver();
    return true;
  }
  if (timerDue <= now_) {
    Timer& timer = timers_[timerId];
    timer.due = now_ + timer.interval;
    if (Events()) Events()->OnTimer(timerId);
    return true;
  }
  return false;
}

void SimDesktop::ProcessMessages() {
  RecordClock("ProcessMessages", "");
  if (++pumpCount_ == pumpBudget_ && onBudgetExhausted_) onBudgetExhausted_();
  while (DeliverOne()) {
  }
}

void SimDesktop::PumpUntil(uint64_t until) {
  for (;;) {
    while (DeliverOne()) {
    }
    if (now_ >= until || terminated_) return;
    now_ = std::min(until, std::max(now_, NextDue()));
  }
}

void SimDesktop::RunMessageLoop(uint64_t until) {
  while (!terminated_) {
    while (!terminated_ && DeliverOne()) {
    }
    if (terminated_ || now_ >= until) return;
    now_ = std::min(until, std::max(now_, NextDue()));
  }
}

// ---- clock ----

uint32_t SimDesktop::GetTickCount() {
  uint32_t tick = static_cast<uint32_t>(tickBase_ + now_);
  RecordClock("GetTickCount", Num(tick));
  return tick;
}

void SimDesktop::Sleep(uint32_t ms) {
  RecordClock("Sleep", Num(ms));
  now_ += ms;
}

bool SimDesktop::QueryPerformanceCounter(int64_t& count) {
  // Microseconds of virtual time plus a step per call, so two calls in the
  // same virtual millisecond differ as they do on a real counter.
  perfCounter_ += 7;
  count = static_cast<int64_t>(now_ * 1000) + perfCounter_;
  RecordClock("QueryPerformanceCounter", Num(count));
  return true;
}

// ---- application ----

std::string SimDesktop::ExecutablePath() { return executablePath_; }

void SimDesktop::RestoreApplication() { Record("RestoreApplication", ""); }

void SimDesktop::SetShowMainForm(bool show) {
  Record("SetShowMainForm", show ? "true" : "false");
  showMainForm_ = show;
  hostShown_ = show;
}

void SimDesktop::ShowHostWindow() {
  Record("ShowHostWindow", "");
  hostShown_ = true;
}

void SimDesktop::ShowErrorMessage(ByteText text) {
  Record("ShowErrorMessage", Quoted(text));
  errorMessages_.emplace_back(text);
}

void SimDesktop::CloseMainForm() {
  Record("CloseMainForm", "");
  terminated_ = true;
}

void SimDesktop::SetTimer(int id, uint32_t intervalMs) {
  Record("SetTimer", Args(Num(id), Num(intervalMs)));
  timers_[id] = Timer{intervalMs, now_ + intervalMs};
}

void SimDesktop::KillTimer(int id) {
  Record("KillTimer", Num(id));
  timers_.erase(id);
}

// ---- hotkeys ----

bool SimDesktop::RegisterHotKey(WindowHandle window, int32_t id, uint32_t modifiers, uint32_t vk) {
  Record("RegisterHotKey", Args(Num(static_cast<long long>(window)), Num(id), Num(modifiers), Num(vk)));
  if (window != kHostWindow || hotKeys_.count(id) != 0) return false;
  if (vk == 0 || vk > 0xFE || (modifiers & ~0x0Fu) != 0) return false;
  if (foreignHotKeys_.count(Key(modifiers, vk)) != 0) return false;
  for (const auto& [other, key] : hotKeys_) {
    if (key.modifiers == modifiers && key.vk == vk) return false;
  }
  hotKeys_[id] = SimHotKey{modifiers, vk};
  return true;
}

bool SimDesktop::UnregisterHotKey(WindowHandle window, int32_t id) {
  Record("UnregisterHotKey", Args(Num(static_cast<long long>(window)), Num(id)));
  if (window != kHostWindow) return false;
  return hotKeys_.erase(id) != 0;
}

// ---- tray ----

bool SimDesktop::TrayCreate() {
  Record("TrayCreate", "");
  if (trayRefused_) return false;
  tray_.created = true;
  return true;
}

void SimDesktop::TraySetAnimate(bool on) {
  Record("TraySetAnimate", on ? "true" : "false");
  tray_.animate = on;
  if (on) tray_.applicationIcon = false;
}

void SimDesktop::TraySetAnimateInterval(uint32_t ms) {
  Record("TraySetAnimateInterval", Num(ms));
  tray_.interval = ms;
}

void SimDesktop::TraySetHint(ByteText hint) {
  Record("TraySetHint", Quoted(hint));
  tray_.hint.assign(hint.data(), hint.size());
}

void SimDesktop::TraySetApplicationIcon() {
  Record("TraySetApplicationIcon", "");
  tray_.applicationIcon = true;
}

void SimDesktop::TraySetVisible(bool visible) {
  Record("TraySetVisible", visible ? "true" : "false");
  tray_.visible = visible;
}

void SimDesktop::TrayRemove() {
  Record("TrayRemove", "");
  tray_.removed = true;
  tray_.visible = false;
}

// ---- message boxes ----

int SimDesktop::MessageBoxA(WindowHandle owner, ByteText text, ByteText caption, uint32_t type) {
  Record("MessageBoxA", Args(Num(static_cast<long long>(owner)), Quoted(text), Quoted(caption), Num(type)));
  messageBoxes_.push_back({owner, std::string(text), std::string(caption), type});
  // A message box runs its own modal loop until it is closed.
  PumpUntil(now_ + messageBoxOpenMs_);
  return win::kIdOk;
}

// ---- input ----

void SimDesktop::TypeKey(uint8_t vk) {
  SimWindow* target = Window(focus_);
  if (!target || !target->acceptsText) return;
  bool ctrl = keysDown_.count(0x11) || keysDown_.count(0xA2) || keysDown_.count(0xA3);
  bool shift = keysDown_.count(0x10) != 0;
  if (ctrl) {
    if (vk == 'V') target->text += clipboard_;
    return;
  }
  if (vk >= 'A' && vk <= 'Z') {
    target->text.push_back(static_cast<char>(shift ? vk : vk - 'A' + 'a'));
  } else if (vk >= '0' && vk <= '9') {
    target->text.push_back(static_cast<char>(vk));
  } else if (vk == 0x20) {
    target->text.push_back(' ');
  } else if (vk == 0x0D) {
    target->text += "\r\n";
  }
}

void SimDesktop::keybd_event(uint8_t vk, uint8_t scan, uint32_t flags, uintptr_t extraInfo) {
  Record("keybd_event", Args(Num(vk), Num(scan), Num(flags), Num(static_cast<long long>(extraInfo))));
  if (flags & win::kKeyEventKeyUp) {
    keysDown_.erase(vk);
  } else {
    keysDown_.insert(vk);
    TypeKey(vk);
  }
}

void SimDesktop::mouse_event(uint32_t flags, int32_t dx, int32_t dy, int32_t data, uintptr_t extraInfo) {
  Record("mouse_event", Args(Num(flags), Num(dx), Num(dy), Num(data), Num(static_cast<long long>(extraInfo))));
  if (flags & win::kMouseLeftDown) {
    leftDown_ = true;
    buttonEvents_.push_back({'L', true, cursor_});
  }
  if (flags & win::kMouseLeftUp) {
    leftDown_ = false;
    buttonEvents_.push_back({'L', false, cursor_});
  }
  if (flags & win::kMouseRightDown) {
    rightDown_ = true;
    buttonEvents_.push_back({'R', true, cursor_});
  }
  if (flags & win::kMouseRightUp) {
    rightDown_ = false;
    buttonEvents_.push_back({'R', false, cursor_});
  }
}

uint32_t SimDesktop::MapVirtualKeyA(uint32_t code, uint32_t mapType) {
  uint32_t result = mapType == win::kMapVkToVsc ? ScanCodeOf(code) : 0;
  Record("MapVirtualKeyA", Args(Num(code), Num(mapType)));
  return result;
}

bool SimDesktop::SetCursorPos(int32_t x, int32_t y) {
  Record("SetCursorPos", Args(Num(x), Num(y)));
  // The desktop clips the cursor to the screen.
  cursor_.x = std::clamp(x, 0, screenWidth_ - 1);
  cursor_.y = std::clamp(y, 0, screenHeight_ - 1);
  return true;
}

bool SimDesktop::GetCursorPos(ScreenPoint& point) {
  Record("GetCursorPos", "");
  point = cursor_;
  return true;
}

// ---- windows ----

WindowHandle SimDesktop::AddWindow(const std::string& title, ScreenRect rect, bool acceptsText) {
  SimWindow w;
  w.handle = nextWindow_;
  nextWindow_ += 0x10;
  w.title = title;
  w.rect = rect;
  w.acceptsText = acceptsText;
  windows_.push_back(w);
  return w.handle;
}

SimWindow* SimDesktop::Window(WindowHandle handle) {
  for (SimWindow& w : windows_) {
    if (w.handle == handle) return &w;
  }
  return nullptr;
}

WindowHandle SimDesktop::FindWindowA(ByteText title) {
  WindowHandle found = 0;
  for (const SimWindow& w : windows_) {
    if (w.title == title) {
      found = w.handle;
      break;
    }
  }
  Record("FindWindowA", Args(std::string("NULL"), Quoted(title)));
  log_.back().result = Num(static_cast<long long>(found));
  return found;
}

bool SimDesktop::GetWindowRect(WindowHandle window, ScreenRect& rect) {
  Record("GetWindowRect", Num(static_cast<long long>(window)));
  SimWindow* w = Window(window);
  if (!w) return false;
  rect = w->rect;
  return true;
}

// ---- clipboard ----

bool SimDesktop::OpenClipboard(WindowHandle owner) {
  Record("OpenClipboard", Num(static_cast<long long>(owner)));
  if (clipboardHeldElsewhere_ || clipboardOpen_) return false;
  clipboardOpen_ = true;
  return true;
}

bool SimDesktop::EmptyClipboard() {
  Record("EmptyClipboard", "");
  if (!clipboardOpen_) return false;
  clipboard_.clear();
  return true;
}

bool SimDesktop::SetClipboardText(ByteText bytes) {
  Record("SetClipboardData", Args(std::string("CF_TEXT"), Quoted(bytes)));
  if (!clipboardOpen_) return false;
  clipboard_.assign(bytes.data(), bytes.size());
  return true;
}

bool SimDesktop::CloseClipboard() {
  Record("CloseClipboard", "");
  if (!clipboardOpen_) return false;
  clipboardOpen_ = false;
  return true;
}

// ---- system ----

bool SimDesktop::IsNtFamily() { return ntFamily_; }

bool SimDesktop::SetProcessWorkingSetSize(intptr_t minimum, intptr_t maximum) {
  Record("SetProcessWorkingSetSize", Args(Num(minimum), Num(maximum)));
  ++trims_;
  return true;
}

}  // namespace tamblo
