#include "platform/sim/sim_desktop.h"

#include <algorithm>
#include <climits>

namespace tamblo {

namespace {

std::string Num(long long v) { return std::to_string(v); }
std::string Quoted(ByteText t) { return "\"" + std::string(t) + "\""; }

bool IsLeadByte(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b >= 0x81 && b <= 0xFE;
}

// Position just after the last backslash that is not the second byte of a
// double-byte character; 0 when there is none.
size_t AfterLastBackslash(std::string_view path) {
  size_t after = 0;
  for (size_t i = 0; i < path.size(); ++i) {
    if (IsLeadByte(path[i]) && i + 1 < path.size()) {
      ++i;
    } else if (path[i] == '\\') {
      after = i + 1;
    }
  }
  return after;
}

std::string AsciiUpperCopy(ByteText t) {
  std::string out(t);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

template <typename... T>
std::string Args(const T&... parts) {
  std::string out;
  ((out += (out.empty() ? "" : ", "), out += parts), ...);
  return out;
}

// Set-1 scan codes of the keys scripts commonly name.
uint32_t ScanCodeOf(uint32_t vk) {
  static const char kLetters[] =
      "\x1E\x30\x2E\x20\x12\x21\x22\x23\x17\x24\x25\x26\x32\x31\x18\x19\x10\x13\x1F\x14\x16\x2F\x11\x2D\x15\x2C";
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

std::string FoldCase(std::string_view text) {
  std::string out(text);
  for (size_t i = 0; i < out.size(); ++i) {
    if (IsLeadByte(out[i]) && i + 1 < out.size()) {
      ++i;
    } else if (out[i] >= 'a' && out[i] <= 'z') {
      out[i] = static_cast<char>(out[i] - 'a' + 'A');
    }
  }
  return out;
}

SimDesktop::SimDesktop() {
  screen_.assign(static_cast<size_t>(screenWidth_) * static_cast<size_t>(screenHeight_), 0);
  // The runner's own host window is a hidden top-level window like any other.
  SimWindow host;
  host.handle = kHostWindow;
  host.title = "F_ex";
  host.rect = {100, 100, 420, 300};
  host.visible = false;
  windows_.push_back(host);
}

void SimDesktop::SetScreenSize(int32_t width, int32_t height) {
  screenWidth_ = width;
  screenHeight_ = height;
  screen_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
}

void SimDesktop::Record(const char* name, std::string args) {
  // A call's result is filled in after it is recorded, so the previous call
  // is the one complete enough to hand on.
  if (logSink_) FlushLog();
  log_.push_back({now_, name, std::move(args), {}});
}

void SimDesktop::FlushLog() {
  if (!logSink_) return;
  for (const SimCall& call : log_) logSink_(call);
  log_.clear();
}

void SimDesktop::RecordClock(const char* name, std::string args) {
  if (logClockAndPump_) Record(name, std::move(args));
}

void SimDesktop::RecordClock(const char* name) {
  if (logClockAndPump_) Record(name, std::string());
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
  TakeIdlePumps();
  Event e{at, seq_++, std::move(deliver)};
  auto pos = std::upper_bound(schedule_.begin(), schedule_.end(), e, [](const Event& a, const Event& b) {
    return a.time < b.time || (a.time == b.time && a.seq < b.seq);
  });
  schedule_.insert(pos, std::move(e));
}

void SimDesktop::ScheduleKeys(uint64_t at, uint32_t modifiers, uint32_t vk) {
  Schedule(at, [this, modifiers, vk] {
    // Low-level hooks see every key of the combination before the hotkey arrives.
    static constexpr uint32_t kModifierKeys[][2] = {
        {win::kModControl, 0xA2}, {win::kModShift, 0xA0}, {win::kModAlt, 0xA4}};
    for (const auto& m : kModifierKeys) {
      if (modifiers & m[0]) DeliverKeyToHooks(m[1], true);
    }
    DeliverKeyToHooks(vk, true);
    DeliverHotKey(modifiers, vk);
    DeliverKeyToHooks(vk, false);
    for (const auto& m : kModifierKeys) {
      if (modifiers & m[0]) DeliverKeyToHooks(m[1], false);
    }
  });
}

void SimDesktop::ScheduleKeyEvent(uint64_t at, uint32_t vk, bool down) {
  Schedule(at, [this, vk, down] { DeliverKeyToHooks(vk, down); });
}

void SimDesktop::DeliverKeyToHooks(uint32_t vk, bool down) {
  KeyboardHookRecord record{vk, 0, down ? 0u : 0x80u, static_cast<uint32_t>(now_), 0};
  // A copy: a hook procedure may unhook itself.
  std::map<HandleValue, LowLevelHookProc> hooks = hooks_;
  for (const auto& [handle, proc] : hooks) {
    proc(0, down ? win::kWmKeyDown : win::kWmKeyUp, reinterpret_cast<intptr_t>(&record));
  }
}

void SimDesktop::ScheduleTrayClick(uint64_t at) {
  Schedule(at, [this] {
    if (Events() && tray_.created && !tray_.removed && tray_.visible) Events()->OnTrayClick();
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
      if (Events()) Events()->OnHotkey(id);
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

void SimDesktop::PumpMessages() {
  TakeIdlePumps();
  ++pumpCount_;
  if (logClockAndPump_) RecordClock("ProcessMessages");
  if (--pumpsUntilBudget_ == 0) {
    pumpsUntilBudget_ = pumpBudget_;
    if (onBudgetExhausted_) onBudgetExhausted_();
  }
  while (DeliverOne()) {
  }
  ArmIdlePumps();
}

void SimDesktop::ArmIdlePumps() {
  if (idleArmed_ != 0 || logClockAndPump_ || !schedule_.empty() || !timers_.empty() || pumpsUntilBudget_ <= 1) return;
  idleArmed_ = idlePumps_ = pumpsUntilBudget_ - 1;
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
  try {
    while (!terminated_) {
      while (!terminated_ && DeliverOne()) {
      }
      if (terminated_ || now_ >= until) return;
      now_ = std::min(until, std::max(now_, NextDue()));
    }
  } catch (const SimProgramEnded&) {
    // The program terminated its own process; nothing of it runs any more.
  }
}

void SimDesktop::EndProgram() {
  programEnded_ = true;
  terminated_ = true;
  handles_.clear();
  snapshots_.clear();
  processHandles_.clear();
  dcs_.clear();
  hooks_.clear();
  comObjects_.clear();
  openMixers_.clear();
  hotKeys_.clear();
  timers_.clear();
  schedule_.clear();
  clipboardOpen_ = false;
  openSplashes_ = 0;
  dialogShowing_ = false;
  tray_.removed = true;
  tray_.visible = false;
  RemoveWindow(kHostWindow);
  throw SimProgramEnded();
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
  if (logging_) Record("SetShowMainForm", show ? "true" : "false");
  showMainForm_ = show;
  hostShown_ = show;
}

void SimDesktop::ShowHostWindow() {
  if (logging_) Record("ShowHostWindow", "");
  hostShown_ = true;
  if (SimWindow* w = Window(kHostWindow)) w->visible = true;
}

void SimDesktop::ShowErrorMessage(ByteText text) {
  if (logging_) Record("ShowErrorMessage", Quoted(text));
  errorMessages_.emplace_back(text);
}

void SimDesktop::CloseMainForm() {
  if (logging_) Record("CloseMainForm", "");
  terminated_ = true;
}

void SimDesktop::SetTimer(int id, uint32_t intervalMs) {
  if (logging_) Record("SetTimer", Args(Num(id), Num(intervalMs)));
  TakeIdlePumps();
  timers_[id] = Timer{intervalMs, now_ + intervalMs};
}

void SimDesktop::KillTimer(int id) {
  if (logging_) Record("KillTimer", Num(id));
  timers_.erase(id);
}

// ---- hotkeys ----

bool SimDesktop::RegisterHotKey(WindowHandle window, int32_t id, uint32_t modifiers, uint32_t vk) {
  if (logging_) Record("RegisterHotKey", Args(Num(static_cast<long long>(window)), Num(id), Num(modifiers), Num(vk)));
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
  if (logging_) Record("UnregisterHotKey", Args(Num(static_cast<long long>(window)), Num(id)));
  if (window != kHostWindow) return false;
  return hotKeys_.erase(id) != 0;
}

// ---- tray ----

bool SimDesktop::TrayCreate() {
  if (logging_) Record("TrayCreate", "");
  if (trayRefused_) return false;
  tray_.created = true;
  return true;
}

void SimDesktop::TraySetAnimate(bool on) {
  if (logging_) Record("TraySetAnimate", on ? "true" : "false");
  tray_.animate = on;
  if (on) tray_.applicationIcon = false;
}

void SimDesktop::TraySetAnimateInterval(uint32_t ms) {
  if (logging_) Record("TraySetAnimateInterval", Num(ms));
  tray_.interval = ms;
}

void SimDesktop::TraySetHint(ByteText hint) {
  if (logging_) Record("TraySetHint", Quoted(hint));
  tray_.hint.assign(hint.data(), hint.size());
}

void SimDesktop::TraySetApplicationIcon() {
  if (logging_) Record("TraySetApplicationIcon", "");
  tray_.applicationIcon = true;
}

bool SimDesktop::TraySetVisible(bool visible) {
  if (logging_) Record("TraySetVisible", visible ? "true" : "false");
  if (visible && trayRefused_) return false;
  tray_.visible = visible;
  return true;
}

void SimDesktop::TrayRemove() {
  if (logging_) Record("TrayRemove", "");
  tray_.removed = true;
  tray_.visible = false;
}

// ---- message boxes ----

int SimDesktop::MessageBoxA(WindowHandle owner, ByteText text, ByteText caption, uint32_t type) {
  if (logging_)
    Record("MessageBoxA", Args(Num(static_cast<long long>(owner)), Quoted(text), Quoted(caption), Num(type)));
  messageBoxes_.push_back({owner, std::string(text), std::string(caption), type});
  // A message box runs its own modal loop until it is closed.
  PumpUntil(now_ + messageBoxOpenMs_);
  return win::kIdOk;
}

// ---- input ----

std::vector<uint8_t> SimDesktop::KeysDown() const {
  std::vector<uint8_t> out;
  for (size_t vk = 0; vk < keysDown_.size(); ++vk) {
    if (keysDown_[vk]) out.push_back(static_cast<uint8_t>(vk));
  }
  return out;
}

void SimDesktop::TypeKey(uint8_t vk) {
  SimWindow* target = Window(focus_);
  if (!target || !target->acceptsText) return;
  bool ctrl = keysDown_[0x11] || keysDown_[0xA2] || keysDown_[0xA3];
  bool shift = keysDown_[0x10];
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
  if (logging_) Record("keybd_event", Args(Num(vk), Num(scan), Num(flags), Num(static_cast<long long>(extraInfo))));
  if (flags & win::kKeyEventKeyUp) {
    keysDown_.reset(vk);
  } else {
    keysDown_.set(vk);
    TypeKey(vk);
  }
}

void SimDesktop::mouse_event(uint32_t flags, int32_t dx, int32_t dy, int32_t data, uintptr_t extraInfo) {
  if (logging_)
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
  if (logging_) Record("MapVirtualKeyA", Args(Num(code), Num(mapType)));
  return result;
}

bool SimDesktop::SetCursorPos(int32_t x, int32_t y) {
  if (logging_) Record("SetCursorPos", Args(Num(x), Num(y)));
  // The desktop clips the cursor to the screen.
  cursor_.x = std::clamp(x, 0, screenWidth_ - 1);
  cursor_.y = std::clamp(y, 0, screenHeight_ - 1);
  return true;
}

bool SimDesktop::GetCursorPos(ScreenPoint& point) {
  if (logging_) Record("GetCursorPos", "");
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

void SimDesktop::RemoveWindow(WindowHandle handle) {
  windows_.erase(
      std::remove_if(windows_.begin(), windows_.end(), [&](const SimWindow& w) { return w.handle == handle; }),
      windows_.end());
}

SimWindow* SimDesktop::Window(WindowHandle handle) {
  for (SimWindow& w : windows_) {
    if (w.handle == handle) return &w;
  }
  return nullptr;
}

WindowHandle SimDesktop::FindWindowA(ByteText title) {
  WindowHandle found = 0;
  const std::string folded = FoldCase(title);
  for (const SimWindow& w : windows_) {
    if (FoldCase(w.title) == folded) {
      found = w.handle;
      break;
    }
  }
  if (logging_) Record("FindWindowA", Args(std::string("NULL"), Quoted(title)));
  if (logging_) log_.back().result = Num(static_cast<long long>(found));
  auto v = vanishing_.find(found);
  if (found != 0 && v != vanishing_.end() && --v->second <= 0) {
    vanishing_.erase(v);
    RemoveWindow(found);
  }
  return found;
}

bool SimDesktop::GetWindowRect(WindowHandle window, ScreenRect& rect) {
  if (logging_) Record("GetWindowRect", Num(static_cast<long long>(window)));
  SimWindow* w = Window(window);
  if (!w) return false;
  rect = w->rect;
  return true;
}

bool SimDesktop::ShowWindow(WindowHandle window, int command) {
  if (logging_) Record("ShowWindow", Args(Num(static_cast<long long>(window)), Num(command)));
  SimWindow* w = Window(window);
  if (!w) return false;
  bool wasVisible = w->visible;
  if (command == win::kSwHide) w->visible = false;
  if (command == win::kSwShow) w->visible = true;
  return wasVisible;
}

bool SimDesktop::PostMessageA(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (logging_)
    Record("PostMessageA",
           Args(Num(static_cast<long long>(window)), Num(message), Num(static_cast<long long>(wParam)), Num(lParam)));
  SimWindow* w = Window(window);
  if (!w) return false;
  if (message == win::kWmSysCommand && wParam == win::kScMaximize) w->show = SimWindow::Show::Maximized;
  if (message == win::kWmSysCommand && wParam == win::kScMinimize) w->show = SimWindow::Show::Minimized;
  return true;
}

WindowHandle SimDesktop::GetWindow(WindowHandle window, uint32_t command) {
  WindowHandle result = 0;
  if (command == win::kGwHwndFirst && Window(window) && !windows_.empty()) result = windows_.front().handle;
  if (command == win::kGwHwndNext) {
    for (size_t i = 0; i + 1 < windows_.size(); ++i) {
      if (windows_[i].handle == window) result = windows_[i + 1].handle;
    }
  }
  if (logging_) Record("GetWindow", Args(Num(static_cast<long long>(window)), Num(command)));
  if (logging_) log_.back().result = Num(static_cast<long long>(result));
  return result;
}

WindowHandle SimDesktop::FindWindowExA(ByteText title) {
  WindowHandle found = 0;
  const std::string folded = FoldCase(title);
  for (const SimWindow& w : windows_) {
    if (FoldCase(w.title) == folded) {
      found = w.handle;
      break;
    }
  }
  if (logging_) Record("FindWindowExA", Args(std::string("NULL, NULL, NULL"), Quoted(title)));
  if (logging_) log_.back().result = Num(static_cast<long long>(found));
  return found;
}

intptr_t SimDesktop::SendMessageA(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (logging_)
    Record("SendMessageA",
           Args(Num(static_cast<long long>(window)), Num(message), Num(static_cast<long long>(wParam)), Num(lParam)));
  SimWindow* w = Window(window);
  if (!w) return 0;
  if (message == win::kWmClose && !w->refusesClose) RemoveWindow(window);
  return 0;
}

bool SimDesktop::SetWindowPos(WindowHandle window, intptr_t insertAfter, int32_t x, int32_t y, int32_t cx, int32_t cy,
                              uint32_t flags) {
  if (logging_)
    Record("SetWindowPos",
           Args(Num(static_cast<long long>(window)), Num(insertAfter), Num(x), Num(y), Num(cx), Num(cy), Num(flags)));
  SimWindow* w = Window(window);
  if (!w) return false;
  if (insertAfter == win::kHwndTopmost) w->topmost = true;
  if (insertAfter == win::kHwndNoTopmost) w->topmost = false;
  return true;
}

int SimDesktop::GetWindowTextA(WindowHandle window, std::string& text, int maxCount) {
  if (logging_) Record("GetWindowTextA", Args(Num(static_cast<long long>(window)), Num(maxCount)));
  text.clear();
  SimWindow* w = Window(window);
  if (!w || maxCount <= 0) return 0;
  text = w->title.substr(0, static_cast<size_t>(maxCount - 1));
  return static_cast<int>(text.size());
}

// ---- processes ----

HandleValue SimDesktop::NewHandle() {
  HandleValue h = nextHandle_;
  nextHandle_ += 4;
  handles_.insert(h);
  return h;
}

uint32_t SimDesktop::AddProcess(const std::string& exeFile, bool canOpen, bool canTerminate) {
  processes_.push_back({nextPid_, exeFile, canOpen, canTerminate});
  nextPid_ += 4;
  return processes_.back().pid;
}

HandleValue SimDesktop::CreateToolhelp32Snapshot(uint32_t flags, uint32_t processId) {
  if (logging_) Record("CreateToolhelp32Snapshot", Args(Num(flags), Num(processId)));
  if (failSnapshots_ || flags != win::kTh32csSnapProcess) return 0;
  HandleValue h = NewHandle();
  Snapshot& snap = snapshots_[h];
  snap.entries.push_back({own_.pid, own_.exeFile.substr(0, 259)});
  for (const SimProcess& p : processes_) snap.entries.push_back({p.pid, p.exeFile.substr(0, 259)});
  return h;
}

bool SimDesktop::Process32First(HandleValue snapshot, ProcessEntry& entry) {
  auto it = snapshots_.find(snapshot);
  if (it == snapshots_.end()) return false;
  it->second.next = 0;
  return Process32Next(snapshot, entry);
}

bool SimDesktop::Process32Next(HandleValue snapshot, ProcessEntry& entry) {
  auto it = snapshots_.find(snapshot);
  if (it == snapshots_.end() || it->second.next >= it->second.entries.size()) return false;
  entry = it->second.entries[it->second.next++];
  return true;
}

HandleValue SimDesktop::OpenProcess(uint32_t access, bool inherit, uint32_t processId) {
  if (logging_) Record("OpenProcess", Args(Num(access), inherit ? "TRUE" : "FALSE", Num(processId)));
  if (processId == own_.pid) {
    HandleValue h = NewHandle();
    processHandles_[h] = processId;
    return h;
  }
  for (const SimProcess& p : processes_) {
    if (p.pid == processId && p.canOpen) {
      HandleValue h = NewHandle();
      processHandles_[h] = processId;
      return h;
    }
  }
  return 0;
}

bool SimDesktop::TerminateProcess(HandleValue process, uint32_t exitCode) {
  if (logging_) Record("TerminateProcess", Args(Num(static_cast<long long>(process)), Num(exitCode)));
  auto it = processHandles_.find(process);
  if (it == processHandles_.end()) return false;
  if (it->second == own_.pid) EndProgram();  // TerminateProcess of itself never returns
  for (size_t i = 0; i < processes_.size(); ++i) {
    if (processes_[i].pid != it->second) continue;
    if (!processes_[i].canTerminate) return false;
    processes_.erase(processes_.begin() + static_cast<long>(i));
    return true;
  }
  return false;
}

bool SimDesktop::CloseHandle(HandleValue handle) {
  if (logging_) Record("CloseHandle", Num(static_cast<long long>(handle)));
  if (handles_.erase(handle) == 0) return false;
  snapshots_.erase(handle);
  processHandles_.erase(handle);
  return true;
}

// ---- screen ----

void SimDesktop::PaintPixel(int32_t x, int32_t y, uint32_t colour) {
  if (x < 0 || y < 0 || x >= screenWidth_ || y >= screenHeight_) return;
  screen_[static_cast<size_t>(y) * static_cast<size_t>(screenWidth_) + static_cast<size_t>(x)] = colour;
}

void SimDesktop::FillScreen(ScreenRect rect, uint32_t colour) {
  // Clipped first: a rectangle of 2^31 pixels a side would otherwise be walked point by point.
  const int32_t left = std::max(rect.left, 0), top = std::max(rect.top, 0);
  const int32_t right = std::min(rect.right, screenWidth_), bottom = std::min(rect.bottom, screenHeight_);
  for (int32_t y = top; y < bottom; ++y) {
    for (int32_t x = left; x < right; ++x) PaintPixel(x, y, colour);
  }
}

HandleValue SimDesktop::GetDC(WindowHandle window) {
  if (logging_) Record("GetDC", Num(static_cast<long long>(window)));
  HandleValue h = nextHandle_;
  nextHandle_ += 4;
  dcs_.insert(h);
  return h;
}

int SimDesktop::ReleaseDC(WindowHandle window, HandleValue dc) {
  if (logging_) Record("ReleaseDC", Args(Num(static_cast<long long>(window)), Num(static_cast<long long>(dc))));
  return dcs_.erase(dc) ? 1 : 0;
}

uint32_t SimDesktop::GetPixel(HandleValue dc, int32_t x, int32_t y) {
  ++getPixelCalls_;
  if (!dcs_.count(dc) || x < 0 || y < 0 || x >= screenWidth_ || y >= screenHeight_) return win::kClrInvalid;
  return screen_[static_cast<size_t>(y) * static_cast<size_t>(screenWidth_) + static_cast<size_t>(x)];
}

bool SimDesktop::CaptureScreen(HandleValue dc, int32_t left, int32_t top, int32_t width, int32_t height,
                               uint32_t* pixels) {
  if (logging_) Record("CaptureScreen", Args(Num(left), Num(top), Num(width), Num(height)));
  if (!dcs_.count(dc) || width < 0 || height < 0) return false;
  // Columns [colStart, colEnd) of each row lie on the screen.
  const int64_t colStart = std::clamp<int64_t>(-int64_t{left}, 0, width);
  const int64_t colEnd = std::clamp<int64_t>(int64_t{screenWidth_} - left, colStart, width);
  for (int32_t row = 0; row < height; ++row) {
    uint32_t* out = pixels + static_cast<size_t>(row) * static_cast<size_t>(width);
    const int64_t y = int64_t{top} + row;
    if (y < 0 || y >= screenHeight_ || colStart == colEnd) {
      std::fill(out, out + width, win::kClrInvalid);
      continue;
    }
    std::fill(out, out + colStart, win::kClrInvalid);
    const uint32_t* in = screen_.data() + static_cast<size_t>(y) * static_cast<size_t>(screenWidth_) +
                         static_cast<size_t>(int64_t{left} + colStart);
    std::copy(in, in + (colEnd - colStart), out + colStart);
    std::fill(out + colEnd, out + width, win::kClrInvalid);
  }
  return true;
}

ScreenRect SimDesktop::ScreenBounds() { return {0, 0, screenWidth_, screenHeight_}; }

// ---- hooks ----

HandleValue SimDesktop::SetWindowsHookExA(int idHook, LowLevelHookProc proc, HandleValue module, uint32_t threadId) {
  if (logging_) Record("SetWindowsHookExA", Args(Num(idHook), Num(static_cast<long long>(module)), Num(threadId)));
  if (refuseHooks_ || idHook != win::kWhKeyboardLl || !proc) return 0;
  HandleValue h = nextHandle_;
  nextHandle_ += 4;
  hooks_[h] = proc;
  if (logging_) log_.back().result = Num(static_cast<long long>(h));
  return h;
}

intptr_t SimDesktop::CallNextHookEx(HandleValue, int, uintptr_t, intptr_t) { return 0; }

bool SimDesktop::UnhookWindowsHookEx(HandleValue hook) {
  if (logging_) Record("UnhookWindowsHookEx", Num(static_cast<long long>(hook)));
  return hooks_.erase(hook) != 0;
}

// ---- local time ----

namespace {

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int& y, unsigned& m, unsigned& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (m <= 2));
}

}  // namespace

void SimDesktop::SetLocalStart(int year, int month, int day, int hour, int minute, int second) {
  localStartSeconds_ = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 +
                       hour * 3600 + minute * 60 + second;
}

void SimDesktop::GetLocalTime(LocalTime& time) {
  const int64_t total = localStartSeconds_ + static_cast<int64_t>(now_ / 1000);
  int64_t days = total / 86400, secs = total % 86400;
  if (secs < 0) {
    secs += 86400;
    --days;
  }
  int y;
  unsigned m, d;
  CivilFromDays(days, y, m, d);
  time.wYear = static_cast<uint16_t>(y);
  time.wMonth = static_cast<uint16_t>(m);
  time.wDay = static_cast<uint16_t>(d);
  time.wDayOfWeek = static_cast<uint16_t>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  time.wHour = static_cast<uint16_t>(secs / 3600);
  time.wMinute = static_cast<uint16_t>(secs / 60 % 60);
  time.wSecond = static_cast<uint16_t>(secs % 60);
  time.wMilliseconds = static_cast<uint16_t>(now_ % 1000);
}

// ---- files and beep ----

void SimDesktop::AddFile(const std::string& path, uint32_t attributes) {
  const std::string full = FullPath(path);
  // Every folder on the way after the drive's root: "C:\\a\\b.txt" makes "C:\\a".
  for (size_t i = 3; i + 1 < full.size(); ++i) {
    if (IsLeadByte(full[i])) {
      ++i;  // its second byte may be 0x5C, which is no backslash
    } else if (full[i] == '\\') {
      files_.emplace(full.substr(0, i), win::kFileAttributeDirectory);
    }
  }
  files_[full] = attributes;
}

void SimDesktop::SetCurrentDirectory(std::string directory) {
  if (directory.empty() || directory.back() != '\\') directory.push_back('\\');
  currentDirectory_ = FullPath(directory);
}

std::string SimDesktop::FullPath(std::string_view path) const {
  if (path.empty()) return std::string();
  const bool hasDrive = path.size() >= 2 && path[1] == ':' && !IsLeadByte(path[0]);
  if (hasDrive && path.size() >= 3 && path[2] == '\\') return std::string(path);         // C:\x
  if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') return std::string(path);  // \\server\share
  if (path[0] == '\\') return currentDirectory_.substr(0, 2) + std::string(path);        // \x: the drive's root
  if (hasDrive) {
    // D:x: against the working directory when it is on D:, else D:'s root.
    const std::string rest(path.substr(2));
    if (FoldCase(path.substr(0, 1)) == FoldCase(std::string_view(currentDirectory_).substr(0, 1)))
      return currentDirectory_ + rest;
    return std::string(path.substr(0, 2)) + "\\" + rest;
  }
  if (path.size() >= 2 && path[0] == '.' && path[1] == '\\') path.remove_prefix(2);
  return currentDirectory_ + std::string(path);
}

uint32_t SimDesktop::GetFileAttributesA(ByteText path) {
  if (logging_) Record("GetFileAttributesA", Quoted(path));
  auto it = files_.find(FullPath(path));
  return it == files_.end() ? win::kInvalidFileAttributes : it->second;
}

bool SimDesktop::Beep(uint32_t frequency, uint32_t duration) {
  if (logging_) Record("Beep", Args(Num(frequency), Num(duration)));
  return true;
}

// ---- balloon, message boxes, binding ----

bool SimDesktop::TrayShowBalloon(ByteText title, ByteText text, uint32_t timeoutMs, uint32_t infoFlags) {
  if (logging_) Record("TrayShowBalloon", Args(Quoted(title), Quoted(text), Num(timeoutMs), Num(infoFlags)));
  if (!tray_.created || !tray_.visible || tray_.removed) return false;  // no icon to show at
  balloons_.push_back({std::string(title), std::string(text), timeoutMs, infoFlags});
  return true;
}

WindowHandle SimDesktop::GetActiveWindow() {
  if (logging_) Record("GetActiveWindow", "");
  if (logging_) log_.back().result = Num(static_cast<long long>(activeWindow_));
  return activeWindow_;
}

WindowHandle SimDesktop::GetLastActivePopup(WindowHandle window) {
  if (logging_) Record("GetLastActivePopup", Num(static_cast<long long>(window)));
  return window;
}

void SimDesktop::ShowMessage(ByteText text) {
  if (logging_) Record("ShowMessage", Quoted(text));
  plainMessages_.emplace_back(text);
  PumpUntil(now_ + messageBoxOpenMs_);
}

HandleValue SimDesktop::LoadLibraryA(ByteText name) {
  if (logging_) Record("LoadLibraryA", Quoted(name));
  return bindingFails_ || AsciiUpperCopy(name) != "USER32.DLL" ? 0 : 0x77D40000;
}

HandleValue SimDesktop::GetModuleHandleA(ByteText name) {
  if (logging_) Record("GetModuleHandleA", Quoted(name));
  return AsciiUpperCopy(name) == "USER32.DLL" ? 0x77D40000 : 0;
}

uintptr_t SimDesktop::GetProcAddress(HandleValue module, ByteText name) {
  if (logging_) Record("GetProcAddress", Args(Num(static_cast<long long>(module)), Quoted(name)));
  return module == 0x77D40000 && name == "BlockInput" ? 0x77D4A1B0 : 0;
}

bool SimDesktop::CallBlockInput(uintptr_t proc, int32_t block) {
  if (logging_) Record("BlockInput", Args(Num(static_cast<long long>(proc)), Num(block)));
  if (proc != 0x77D4A1B0) return false;
  inputBlocked_ = block != 0;
  return true;
}

// ---- splash window and information dialog ----

int32_t SimDesktop::MeasureSplashText(ByteText text) {
  // A model of Arial at 12 pixels: 7 pixels per shown ASCII character and
  // 12 per double-byte character; "&" is not shown, "&&" shows one "&".
  int32_t width = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '&') {
      if (i + 1 < text.size() && text[i + 1] == '&') {
        ++i;
        width += 7;
      }
      continue;
    }
    if (c >= 0x81 && c <= 0xFE && i + 1 < text.size()) {
      ++i;
      width += 12;
    } else {
      width += 7;
    }
  }
  if (logging_) Record("MeasureSplashText", Quoted(text));
  if (logging_) log_.back().result = Num(width);
  return width;
}

void SimDesktop::RunSplashWindow(ByteText text, int32_t left, int32_t top, int32_t width, int32_t height,
                                 uint32_t intervalMs) {
  if (logging_)
    Record("RunSplashWindow", Args(Quoted(text), Num(left), Num(top), Num(width), Num(height), Num(intervalMs)));
  const size_t index = splashes_.size();
  splashes_.push_back({std::string(text), left, top, width, height, intervalMs, now_, 0});
  ++openSplashes_;
  const uint64_t tick = now_ + intervalMs;  // the timer starts before the fade-in
  now_ += 500;                              // fade-in, no messages processed
  PumpUntil(std::max(now_, tick));          // the modal loop until this window's tick
  now_ += 500;                              // fade-out
  splashes_[index].closedAt = now_;
  --openSplashes_;
}

void SimDesktop::RunInformationDialog(const InformationDialogContents& contents) {
  if (logging_) Record("RunInformationDialog", Quoted(contents.caption));
  dialogs_.push_back(contents);
  dialogShowing_ = true;
  PumpUntil(now_ + dialogOpenMs_);
  dialogShowing_ = false;
}

// ---- shell ----

namespace {

// Both texts case-folded already.
bool GlobMatch(std::string_view pattern, std::string_view name) {
  if (pattern.empty()) return name.empty();
  if (pattern[0] == '*')
    return GlobMatch(pattern.substr(1), name) || (!name.empty() && GlobMatch(pattern, name.substr(1)));
  if (name.empty()) return false;
  if (pattern[0] != '?' && pattern[0] != name[0]) return false;
  return GlobMatch(pattern.substr(1), name.substr(1));
}

}  // namespace

int SimDesktop::SHFileOperationA(FileOperationRequest& request) {
  const std::string from = request.from.substr(0, request.from.find('\0'));
  const std::string to = request.to.substr(0, request.to.find('\0'));
  const std::string fullFrom = FullPath(from), fullTo = FullPath(to);
  if (logging_)
    Record(
        "SHFileOperationA",
        Args(Num(static_cast<long long>(request.hwnd)), Num(request.wFunc), Quoted(from), Quoted(to),
             Num(request.fFlags), request.hasProgressTitle ? Quoted(request.lpszProgressTitle) : std::string("NULL")));
  if (shellFailure_ != 0) return shellFailure_;
  if (request.wFunc == 3) {  // FO_DELETE
    const std::string folded = FoldCase(fullFrom);
    const size_t dirLength = AfterLastBackslash(folded);
    const std::string_view dir = std::string_view(folded).substr(0, dirLength);
    const std::string_view pattern = std::string_view(folded).substr(dirLength);
    std::vector<std::string> doomed;
    for (const auto& [path, attributes] : files_) {
      const std::string candidate = FoldCase(path);
      if (candidate.size() <= dir.size() || candidate.compare(0, dir.size(), dir) != 0) continue;
      const std::string_view rest = std::string_view(candidate).substr(dir.size());
      if (AfterLastBackslash(rest) == 0 && GlobMatch(pattern, rest)) doomed.push_back(path);
    }
    if (doomed.empty()) return 2;
    for (const std::string& path : doomed) {
      // A directory goes with its contents.
      const std::string inside = FoldCase(path) + "\\";
      for (auto it = files_.begin(); it != files_.end();) {
        if (it->first == path || FoldCase(it->first).compare(0, inside.size(), inside) == 0) {
          trash_.push_back(it->first);
          it = files_.erase(it);
        } else {
          ++it;
        }
      }
    }
    return 0;
  }
  if (request.wFunc == 4) {  // FO_RENAME
    auto it = files_.find(fullFrom);
    if (it == files_.end()) return 2;
    const uint32_t attributes = it->second;
    files_.erase(it);
    files_[fullTo] = attributes;
    return 0;
  }
  return request.wFunc == 0 ? 0x78 : 0;
}

uint32_t SimDesktop::GetLogicalDrives() {
  if (logging_) Record("GetLogicalDrives", "");
  return drives_;
}

intptr_t SimDesktop::ShellExecuteA(WindowHandle window, ByteText operation, ByteText file, uint32_t showCommand) {
  if (logging_)
    Record("ShellExecuteA",
           Args(Num(static_cast<long long>(window)), Quoted(operation), Quoted(file), Num(showCommand)));
  shellOpens_.push_back({window, std::string(operation), std::string(file), showCommand});
  return files_.count(FullPath(file)) ? 42 : 2;
}

void SimDesktop::AddShortcut(const std::string& path, const std::string& target, bool resolvable) {
  shortcuts_[FullPath(path)] = {target, resolvable};
  files_[FullPath(path)] = 0x20;
}

int32_t SimDesktop::CoCreateShellLink(HandleValue& shellLink) {
  if (logging_) Record("CoCreateInstance", "CLSID_ShellLink, NULL, CLSCTX_INPROC_SERVER, IID_IShellLinkA");
  shellLink = 0;
  if (shellLinkFailure_ != 0) return shellLinkFailure_;
  shellLink = NewHandle();
  handles_.erase(shellLink);
  comObjects_[shellLink] = {};
  return 0;
}

int32_t SimDesktop::QueryPersistFile(HandleValue shellLink, HandleValue& persistFile) {
  if (logging_) Record("QueryInterface", "IID_IPersistFile");
  persistFile = 0;
  if (persistFileFailure_ != 0) return persistFileFailure_;
  if (!comObjects_.count(shellLink)) return static_cast<int32_t>(0x80004002u);
  persistFile = NewHandle();
  handles_.erase(persistFile);
  comObjects_[persistFile] = {true, shellLink, {}};
  return 0;
}

int32_t SimDesktop::PersistFileLoad(HandleValue persistFile, const std::u16string& path, uint32_t mode) {
  std::string narrow;
  for (char16_t c : path) narrow.push_back(static_cast<char>(c));
  if (logging_) Record("IPersistFile::Load", Args(Quoted(narrow), Num(mode)));
  auto it = comObjects_.find(persistFile);
  if (it == comObjects_.end() || !shortcuts_.count(FullPath(narrow))) return static_cast<int32_t>(0x80070002u);
  comObjects_[it->second.link].loadedPath = FullPath(narrow);
  return 0;
}

int32_t SimDesktop::ShellLinkResolve(HandleValue shellLink, WindowHandle owner, uint32_t flags) {
  if (logging_) Record("IShellLinkA::Resolve", Args(Num(static_cast<long long>(owner)), Num(flags)));
  auto it = comObjects_.find(shellLink);
  if (it == comObjects_.end() || it->second.loadedPath.empty()) return static_cast<int32_t>(0x80004005u);
  return shortcuts_[it->second.loadedPath].resolvable ? 0 : static_cast<int32_t>(0x80004005u);
}

int32_t SimDesktop::ShellLinkGetPath(HandleValue shellLink, std::string& path, int bufferSize, uint32_t flags) {
  if (logging_) Record("IShellLinkA::GetPath", Args(Num(bufferSize), Num(flags)));
  auto it = comObjects_.find(shellLink);
  if (it == comObjects_.end() || it->second.loadedPath.empty()) return static_cast<int32_t>(0x80004005u);
  path = shortcuts_[it->second.loadedPath].target.substr(0, static_cast<size_t>(bufferSize - 1));
  return 0;
}

uint32_t SimDesktop::Release(HandleValue object) {
  if (logging_) Record("Release", Num(static_cast<long long>(object)));
  comObjects_.erase(object);
  return 0;
}

std::u16string SimDesktop::AnsiToUtf16(ByteText text) {
  // The model keeps the bytes as code units; Load narrows them back.
  std::u16string out;
  for (char c : text) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
  return out;
}

std::string SimDesktop::SystemErrorText(int32_t code) {
  if (static_cast<uint32_t>(code) == 0x80040154u) return "Class not registered";
  return "";
}

// ---- token and exit ----

HandleValue SimDesktop::OpenProcessToken(uint32_t access) {
  if (logging_) Record("OpenProcessToken", Num(access));
  return tokenRefused_ ? 0 : NewHandle();
}

bool SimDesktop::LookupPrivilegeValueA(ByteText name, uint64_t& luid) {
  if (logging_) Record("LookupPrivilegeValueA", Args(std::string("NULL"), Quoted(name)));
  if (name != "SeShutdownPrivilege") return false;
  luid = 19;
  return true;
}

bool SimDesktop::AdjustTokenPrivileges(HandleValue token, bool disableAll, const TokenPrivilegeRecord& request,
                                       uint32_t bufferLength, TokenPrivilegeRecord& previous, uint32_t& returnLength) {
  if (logging_)
    Record("AdjustTokenPrivileges",
           Args(Num(static_cast<long long>(token)), disableAll ? "TRUE" : "FALSE", Num(request.PrivilegeCount),
                Num(static_cast<long long>(request.Luid)), Num(request.Attributes), Num(bufferLength)));
  if (!handles_.count(token) || adjustRefused_) return false;
  previous = {1, 19, shutdownPrivilege_ ? 2u : 0u};
  returnLength = 16;
  if (request.Luid == 19) shutdownPrivilege_ = (request.Attributes & 2) != 0;
  return true;
}

bool SimDesktop::ExitWindowsEx(uint32_t flags, uint32_t reason) {
  if (logging_) Record("ExitWindowsEx", Args(Num(flags), Num(reason)));
  if (!shutdownPrivilege_ || exitRefused_) return false;
  exitRequests_.push_back(flags);
  return true;
}

// ---- mixer ----

uint32_t SimDesktop::mixerGetNumDevs() {
  if (logging_) Record("mixerGetNumDevs", "");
  return mixer_.devices;
}

uint32_t SimDesktop::mixerOpen(HandleValue& mixer, uint32_t device, uintptr_t callback, uintptr_t instance,
                               uint32_t flags) {
  if (logging_)
    Record("mixerOpen",
           Args(Num(device), Num(static_cast<long long>(callback)), Num(static_cast<long long>(instance)), Num(flags)));
  if (mixer_.devices == 0 || mixer_.openFails || device >= mixer_.devices) return 2;  // MMSYSERR_BADDEVICEID
  mixer = NewHandle();
  handles_.erase(mixer);
  openMixers_.insert(mixer);
  return 0;
}

uint32_t SimDesktop::mixerGetLineInfoA(HandleValue mixer, MixerLineRecord& line, uint32_t flags) {
  if (logging_) Record("mixerGetLineInfoA", Args(Num(line.cbStruct), Num(line.dwComponentType), Num(flags)));
  if (!openMixers_.count(mixer) || mixer_.lineMissing || line.dwComponentType != 4) return 1024;  // MIXERR_INVALLINE
  line.dwLineID = 0xFFFF0000;
  return 0;
}

uint32_t SimDesktop::mixerGetLineControlsA(HandleValue mixer, MixerLineControlsRecord& controls, uint32_t flags) {
  if (logging_)
    Record("mixerGetLineControlsA", Args(Num(controls.cbStruct), Num(controls.dwLineID), Num(controls.dwControlType),
                                         Num(controls.cControls), Num(controls.cbmxctrl), Num(flags)));
  if (!openMixers_.count(mixer) || mixer_.controlMissing) return 1025;  // MIXERR_INVALCONTROL
  controls.dwControlID = 7;
  return 0;
}

uint32_t SimDesktop::mixerGetControlDetailsA(HandleValue mixer, MixerControlDetailsRecord& details, uint32_t flags) {
  if (logging_)
    Record("mixerGetControlDetailsA",
           Args(Num(details.dwControlID), Num(details.cChannels), Num(details.cbDetails), Num(flags)));
  if (!openMixers_.count(mixer) || mixer_.readFails || details.dwControlID != 7) return 1025;
  details.dwValue = mixer_.level;
  if (logging_) log_.back().result = Num(mixer_.level);
  return 0;
}

uint32_t SimDesktop::mixerSetControlDetails(HandleValue mixer, MixerControlDetailsRecord& details, uint32_t flags) {
  if (logging_)
    Record("mixerSetControlDetails", Args(Num(details.dwControlID), Num(details.cChannels), Num(details.cbDetails),
                                          Num(details.dwValue), Num(flags)));
  if (!openMixers_.count(mixer) || mixer_.writeFails || details.dwControlID != 7) return 1025;
  mixer_.level = static_cast<uint16_t>(details.dwValue);
  return 0;
}

uint32_t SimDesktop::mixerClose(HandleValue mixer) {
  if (logging_) Record("mixerClose", Num(static_cast<long long>(mixer)));
  return openMixers_.erase(mixer) ? 0 : 5;  // MMSYSERR_INVALHANDLE
}

// ---- clipboard ----

bool SimDesktop::OpenClipboard(WindowHandle owner) {
  if (logging_) Record("OpenClipboard", Num(static_cast<long long>(owner)));
  if (clipboardHeldElsewhere_ || clipboardOpen_) return false;
  clipboardOpen_ = true;
  return true;
}

bool SimDesktop::EmptyClipboard() {
  if (logging_) Record("EmptyClipboard", "");
  if (!clipboardOpen_) return false;
  clipboard_.clear();
  return true;
}

bool SimDesktop::SetClipboardText(ByteText bytes) {
  if (logging_) Record("SetClipboardData", Args(std::string("CF_TEXT"), Quoted(bytes)));
  if (!clipboardOpen_) return false;
  clipboard_.assign(bytes.data(), bytes.size());
  return true;
}

bool SimDesktop::CloseClipboard() {
  if (logging_) Record("CloseClipboard", "");
  if (!clipboardOpen_) return false;
  clipboardOpen_ = false;
  return true;
}

// ---- system ----

bool SimDesktop::IsNtFamily() { return ntFamily_; }

bool SimDesktop::SetProcessWorkingSetSize(intptr_t minimum, intptr_t maximum) {
  if (logging_) Record("SetProcessWorkingSetSize", Args(Num(minimum), Num(maximum)));
  ++trims_;
  return true;
}

}  // namespace tamblo
