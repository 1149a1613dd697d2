// A simulated desktop: a model of the services the runner uses, driven by a
// virtual clock and a schedule of events. Calls change its state and land in
// an ordered log with their arguments and the virtual time.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace tamblo {

struct SimCall {
  uint64_t time;     // virtual milliseconds since the simulation began
  std::string name;  // the service, e.g. "RegisterHotKey"
  std::string args;  // its arguments, comma separated; texts in quotes, as bytes
  std::string result;  // what it returned, where that matters to the caller
  std::string Text() const { return name + "(" + args + ")" + (result.empty() ? "" : " -> " + result); }
};

struct SimWindow {
  WindowHandle handle = 0;
  std::string title;
  ScreenRect rect;
  bool visible = true;
  bool acceptsText = false;  // an edit control: typed keys and pastes arrive here
  std::string text;          // what has arrived
};

struct SimHotKey {
  uint32_t modifiers;
  uint32_t vk;
};

class SimDesktop : public Platform {
 public:
  SimDesktop();

  // ---- set-up and inspection (not part of the platform interface) ----
  uint64_t Now() const { return now_; }
  void SetTickBase(uint32_t tickAtStart) { tickBase_ = tickAtStart; }
  void SetExecutablePath(std::string path) { executablePath_ = std::move(path); }
  void SetNtFamily(bool nt) { ntFamily_ = nt; }
  void SetScreenSize(int32_t width, int32_t height);

  // Events delivered by the message pump once their virtual time has come.
  void ScheduleKeys(uint64_t at, uint32_t modifiers, uint32_t vk);  // a hotkey press
  void ScheduleTrayClick(uint64_t at);
  void ScheduleMenuItem(uint64_t at, int item);
  void ScheduleAction(uint64_t at, std::function<void()> action);
  bool HasPendingEvents() const { return !schedule_.empty(); }

  // The application's message loop: pumps and lets virtual time pass until
  // the application terminates or `until` is reached.
  void RunMessageLoop(uint64_t until);
  // Lets time pass to `until` while pumping, as a modal window does.
  void PumpUntil(uint64_t until);

  // Another program holding a hotkey or the clipboard.
  void TakeHotKeyElsewhere(uint32_t modifiers, uint32_t vk) { foreignHotKeys_.insert(Key(modifiers, vk)); }
  void HoldClipboardElsewhere(bool held) { clipboardHeldElsewhere_ = held; }
  void RefuseTrayIcon(bool refuse) { trayRefused_ = refuse; }

  WindowHandle AddWindow(const std::string& title, ScreenRect rect, bool acceptsText = false);
  SimWindow* Window(WindowHandle handle);
  void SetFocus(WindowHandle handle) { focus_ = handle; }

  // Milliseconds each message box stays open (pumping) before it is closed.
  void SetMessageBoxOpenMs(uint64_t ms) { messageBoxOpenMs_ = ms; }

  // Calls `exhausted` once when ProcessMessages has been called `pumps`
  // times: a bound for scripts that loop without letting time pass.
  void SetPumpBudget(uint64_t pumps, std::function<void()> exhausted) {
    pumpBudget_ = pumps;
    onBudgetExhausted_ = std::move(exhausted);
  }
  uint64_t PumpCount() const { return pumpCount_; }

  // Leaves GetTickCount, Sleep, ProcessMessages and QueryPerformanceCounter
  // out of the log (they dominate long waits).
  void SetLogClockAndPump(bool log) { logClockAndPump_ = log; }
  const std::vector<SimCall>& Log() const { return log_; }
  void ClearLog() { log_.clear(); }
  // The log entries of one service, as "name(args)" texts.
  std::vector<std::string> CallsTo(const std::string& name) const;

  // State.
  struct Tray {
    bool created = false;
    bool visible = true;
    bool removed = false;
    bool animate = false;
    uint32_t interval = 0;
    std::string hint;
    bool applicationIcon = true;
  };
  const Tray& TrayState() const { return tray_; }
  // What the notification area shows of the hint: at most 127 bytes.
  std::string TrayShownHint() const { return tray_.hint.substr(0, 127); }
  const std::map<int32_t, SimHotKey>& HotKeys() const { return hotKeys_; }
  bool MainFormShown() const { return hostShown_; }
  const std::vector<std::string>& ErrorMessages() const { return errorMessages_; }
  struct MessageBoxRecord {
    WindowHandle owner;
    std::string text, caption;
    uint32_t type;
  };
  const std::vector<MessageBoxRecord>& MessageBoxes() const { return messageBoxes_; }
  int TrimCount() const { return trims_; }
  bool KeyDownState(uint8_t vk) const { return keysDown_.count(vk) != 0; }
  bool LeftButtonDown() const { return leftDown_; }
  bool RightButtonDown() const { return rightDown_; }
  struct Click {
    char button;  // 'L' or 'R'
    bool down;
    ScreenPoint at;
  };
  const std::vector<Click>& ButtonEvents() const { return buttonEvents_; }
  ScreenPoint Cursor() const { return cursor_; }
  const std::string& ClipboardText() const { return clipboard_; }
  bool ClipboardOpen() const { return clipboardOpen_; }
  bool TimerActive(int id) const { return timers_.count(id) != 0; }

  // ---- Platform ----
  uint32_t GetTickCount() override;
  void Sleep(uint32_t ms) override;
  bool QueryPerformanceCounter(int64_t& count) override;
  void ProcessMessages() override;
  std::string ExecutablePath() override;
  WindowHandle HostWindow() override { return kHostWindow; }
  void RestoreApplication() override;
  void SetShowMainForm(bool show) override;
  void ShowHostWindow() override;
  void ShowErrorMessage(ByteText text) override;
  void CloseMainForm() override;
  bool Terminated() override { return terminated_; }
  void SetTimer(int id, uint32_t intervalMs) override;
  void KillTimer(int id) override;
  bool RegisterHotKey(WindowHandle window, int32_t id, uint32_t modifiers, uint32_t vk) override;
  bool UnregisterHotKey(WindowHandle window, int32_t id) override;
  bool TrayCreate() override;
  void TraySetAnimate(bool on) override;
  void TraySetAnimateInterval(uint32_t ms) override;
  void TraySetHint(ByteText hint) override;
  void TraySetApplicationIcon() override;
  void TraySetVisible(bool visible) override;
  void TrayRemove() override;
  int MessageBoxA(WindowHandle owner, ByteText text, ByteText caption, uint32_t type) override;
  void keybd_event(uint8_t vk, uint8_t scan, uint32_t flags, uintptr_t extraInfo) override;
  void mouse_event(uint32_t flags, int32_t dx, int32_t dy, int32_t data, uintptr_t extraInfo) override;
  uint32_t MapVirtualKeyA(uint32_t code, uint32_t mapType) override;
  bool SetCursorPos(int32_t x, int32_t y) override;
  bool GetCursorPos(ScreenPoint& point) override;
  WindowHandle FindWindowA(ByteText title) override;
  bool GetWindowRect(WindowHandle window, ScreenRect& rect) override;
  bool OpenClipboard(WindowHandle owner) override;
  bool EmptyClipboard() override;
  bool SetClipboardText(ByteText bytes) override;
  bool CloseClipboard() override;
  bool IsNtFamily() override;
  bool SetProcessWorkingSetSize(intptr_t minimum, intptr_t maximum) override;

  static constexpr WindowHandle kHostWindow = 0x10010;

 private:
  struct Event {
    uint64_t time;
    uint64_t seq;
    std::function<void()> deliver;
  };
  struct Timer {
    uint32_t interval;
    uint64_t due;
  };
  static uint64_t Key(uint32_t modifiers, uint32_t vk) { return (uint64_t{modifiers} << 32) | vk; }
  void Record(const char* name, std::string args);
  void RecordClock(const char* name, std::string args);
  void Schedule(uint64_t at, std::function<void()> deliver);
  // Earliest due time of an event or timer; UINT64_MAX when none.
  uint64_t NextDue() const;
  bool DeliverOne();  // delivers the earliest item that is due; false when none
  void DeliverHotKey(uint32_t modifiers, uint32_t vk);
  void TypeKey(uint8_t vk);

  uint64_t now_ = 0;
  uint32_t tickBase_ = 0;
  int64_t perfCounter_ = 0;
  uint64_t seq_ = 0;
  std::vector<Event> schedule_;  // kept sorted by (time, seq)
  std::map<int, Timer> timers_;
  std::map<int32_t, SimHotKey> hotKeys_;
  std::set<uint64_t> foreignHotKeys_;
  std::vector<SimCall> log_;
  bool logClockAndPump_ = true;
  uint64_t pumpCount_ = 0;
  uint64_t pumpBudget_ = UINT64_MAX;
  std::function<void()> onBudgetExhausted_;

  std::string executablePath_ = "C:\\tamblo.exe";
  bool ntFamily_ = true;
  bool showMainForm_ = true;
  bool hostShown_ = false;
  bool terminated_ = false;
  std::vector<std::string> errorMessages_;
  Tray tray_;
  bool trayRefused_ = false;
  std::vector<MessageBoxRecord> messageBoxes_;
  uint64_t messageBoxOpenMs_ = 0;
  int trims_ = 0;

  int32_t screenWidth_ = 1280, screenHeight_ = 1024;
  ScreenPoint cursor_;
  std::set<uint8_t> keysDown_;
  bool leftDown_ = false, rightDown_ = false;
  std::vector<Click> buttonEvents_;

  std::vector<SimWindow> windows_;  // top-level windows in z-order
  WindowHandle nextWindow_ = 0x20000;
  WindowHandle focus_ = 0;

  bool clipboardHeldElsewhere_ = false;
  bool clipboardOpen_ = false;
  std::string clipboard_;
};

}  // namespace tamblo
