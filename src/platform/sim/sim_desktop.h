// A simulated desktop: a model of the services the runner uses, driven by a
// virtual clock and a schedule of events. Calls change its state and land in
// an ordered log with their arguments and the virtual time.
#pragma once

#include <bitset>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/information_dialog_contents.h"
#include "platform/platform.h"

namespace tamblo {

// Windows compares file names and window titles without regard to the case
// of letters: both sides are compared with their ASCII letters upper-cased,
// except the second byte of a double-byte character, which belongs to
// another character (its byte 0x61 is no "a").
std::string FoldCase(std::string_view text);
struct FoldedLess {
  bool operator()(const std::string& a, const std::string& b) const { return FoldCase(a) < FoldCase(b); }
};

// Thrown by TerminateProcess of the program's own process: the program ends
// at once, and no handler of the program sees it (it is no std::exception),
// just as no code of a process runs after it has terminated itself.
// RunMessageLoop catches it.
struct SimProgramEnded {};

struct SimCall {
  uint64_t time;       // virtual milliseconds since the simulation began
  std::string name;    // the service, e.g. "RegisterHotKey"
  std::string args;    // its arguments, comma separated; texts in quotes, as bytes
  std::string result;  // what it returned, where that matters to the caller
  std::string Text() const { return name + "(" + args + ")" + (result.empty() ? "" : " -> " + result); }
};

struct SimWindow {
  enum class Show { Normal, Minimized, Maximized };
  WindowHandle handle = 0;
  std::string title;
  ScreenRect rect;
  bool visible = true;
  Show show = Show::Normal;
  bool topmost = false;
  bool refusesClose = false;  // its WM_CLOSE handler keeps it open
  bool acceptsText = false;   // an edit control: typed keys and pastes arrive here
  std::string text;           // what has arrived
};

struct SimProcess {
  uint32_t pid = 0;
  std::string exeFile;  // what the snapshot reports in szExeFile
  bool canOpen = true;  // OpenProcess(PROCESS_TERMINATE) succeeds
  bool canTerminate = true;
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
  void RemoveWindow(WindowHandle handle);
  // The window closes by itself right after it has been found `lookups`
  // times: gone between a lookup and the action on it.
  void VanishAfterLookups(WindowHandle handle, int lookups) { vanishing_[handle] = lookups; }

  uint32_t AddProcess(const std::string& exeFile, bool canOpen = true, bool canTerminate = true);
  // The processes of other programs.
  const std::vector<SimProcess>& Processes() const { return processes_; }
  // The program's own process, the first entry of every snapshot (default
  // "tamblo.exe"). Terminating it ends the program: see SimProgramEnded.
  void SetOwnExeFile(std::string exeFile) { own_.exeFile = std::move(exeFile); }
  const SimProcess& OwnProcess() const { return own_; }
  bool ProgramEnded() const { return programEnded_; }
  void FailSnapshots(bool fail) { failSnapshots_ = fail; }

  // The screen: pixels are COLORREF values 0x00BBGGRR, black at first.
  void PaintPixel(int32_t x, int32_t y, uint32_t colour);
  void FillScreen(ScreenRect rect, uint32_t colour);
  uint64_t GetPixelCalls() const { return getPixelCalls_; }

  // A physical key event, seen by installed low-level keyboard hooks.
  void ScheduleKeyEvent(uint64_t at, uint32_t vk, bool down);
  void RefuseHooks(bool refuse) { refuseHooks_ = refuse; }
  size_t InstalledHooks() const { return hooks_.size(); }

  // The local clock: this date and time at virtual time 0.
  void SetLocalStart(int year, int month, int day, int hour, int minute, int second);
  void SetTimeSeparator(std::string separator) { timeSeparator_ = std::move(separator); }

  // A file (or, with attribute 0x10, a directory), and the folders it lies
  // in; a relative path is made absolute against the working directory.
  void AddFile(const std::string& path, uint32_t attributes = 0x20);
  // The working directory, against which relative paths and bare wildcards
  // resolve: for the runner, the folder it was started in (default C:\).
  void SetCurrentDirectory(std::string directory);
  const std::string& CurrentDirectory() const { return currentDirectory_; }
  // The absolute form Windows gives a path: against the working directory,
  // or against the root of its drive ("\\x" and "D:x").
  std::string FullPath(std::string_view path) const;

  // The shell: present drives (bit 0 = A:), what the file operation did.
  void SetLogicalDrives(uint32_t drives) { drives_ = drives; }
  void FailShellOperations(int code) { shellFailure_ = code; }
  const std::vector<std::string>& Trash() const { return trash_; }
  bool FileExistsInModel(const std::string& path) const { return files_.count(FullPath(path)) != 0; }
  struct ShellOpen {
    WindowHandle window;
    std::string operation, file;
    uint32_t show;
  };
  const std::vector<ShellOpen>& ShellOpens() const { return shellOpens_; }
  // Shortcuts: a .lnk path and its target; an unresolvable one fails Resolve.
  void AddShortcut(const std::string& path, const std::string& target, bool resolvable = true);
  void FailShellLinkCreation(int32_t hr) { shellLinkFailure_ = hr; }
  void FailPersistFile(int32_t hr) { persistFileFailure_ = hr; }
  size_t LiveComObjects() const { return comObjects_.size(); }

  // Token privileges and exit requests.
  void RefuseToken(bool refuse) { tokenRefused_ = refuse; }
  void RefusePrivilegeAdjustment(bool refuse) { adjustRefused_ = refuse; }
  void RefuseExit(bool refuse) { exitRefused_ = refuse; }
  bool ShutdownPrivilegeEnabled() const { return shutdownPrivilege_; }
  const std::vector<uint32_t>& ExitRequests() const { return exitRequests_; }

  // The audio mixer.
  struct Mixer {
    uint32_t devices = 1;
    bool openFails = false, lineMissing = false, controlMissing = false, readFails = false, writeFails = false;
    uint16_t level = 32768;
  };
  Mixer& MixerState() { return mixer_; }
  size_t OpenMixers() const { return openMixers_.size(); }
  const std::vector<std::string>& PlainMessages() const { return plainMessages_; }

  // Input blocking through a bound BlockInput.
  void FailBinding(bool fail) { bindingFails_ = fail; }
  bool InputBlocked() const { return inputBlocked_; }

  // Balloons, splash windows and the information dialog as they were shown.
  struct Balloon {
    std::string title, text;
    uint32_t timeout, flags;
  };
  const std::vector<Balloon>& Balloons() const { return balloons_; }
  struct Splash {
    std::string text;
    int32_t left, top, width, height;
    uint32_t interval;
    uint64_t shownAt, closedAt;
  };
  const std::vector<Splash>& Splashes() const { return splashes_; }
  int OpenSplashes() const { return openSplashes_; }
  // Milliseconds the information dialog stays open before its user closes it.
  void SetInformationDialogOpenMs(uint64_t ms) { dialogOpenMs_ = ms; }
  const std::vector<InformationDialogContents>& InformationDialogs() const { return dialogs_; }
  bool InformationDialogShowing() const { return dialogShowing_; }
  void SetActiveWindow(WindowHandle window) { activeWindow_ = window; }

  // Handles and device contexts still open (snapshots, processes, DCs).
  size_t OpenHandles() const { return handles_.size(); }
  size_t OpenDCs() const { return dcs_.size(); }
  SimWindow* Window(WindowHandle handle);
  const std::vector<SimWindow>& Windows() const { return windows_; }  // in z-order
  void SetFocus(WindowHandle handle) { focus_ = handle; }

  // Milliseconds each message box stays open (pumping) before it is closed.
  void SetMessageBoxOpenMs(uint64_t ms) { messageBoxOpenMs_ = ms; }

  // Calls `exhausted` each time ProcessMessages has been called another
  // `pumps` times: a bound for scripts that loop without letting time pass.
  void SetPumpBudget(uint64_t pumps, std::function<void()> exhausted) {
    TakeIdlePumps();
    pumpBudget_ = pumps == 0 ? 1 : pumps;
    pumpsUntilBudget_ = pumpBudget_;
    onBudgetExhausted_ = std::move(exhausted);
  }
  uint64_t PumpCount() const { return pumpCount_ + (idleArmed_ - idlePumps_); }

  // Leaves GetTickCount, Sleep, ProcessMessages and QueryPerformanceCounter
  // out of the log (they dominate long waits).
  void SetLogClockAndPump(bool log) {
    TakeIdlePumps();
    logClockAndPump_ = log;
  }
  // Leaves every call out of the log (benchmarks); the model still acts.
  void SetLogging(bool on) { logging_ = on; }
  const std::vector<SimCall>& Log() const { return log_; }
  void ClearLog() { log_.clear(); }
  // Hands each call to `sink` once it is complete (when the next call is
  // made, or at FlushLog) instead of keeping it, so that a long run costs no
  // memory for its log; Log() then holds at most the call in progress.
  void SetLogSink(std::function<void(const SimCall&)> sink) { logSink_ = std::move(sink); }
  void FlushLog();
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
  bool KeyDownState(uint8_t vk) const { return keysDown_[vk]; }
  // The virtual-key codes of the keys still down, in ascending order.
  std::vector<uint8_t> KeysDown() const;
  bool LeftButtonDown() const { return leftDown_; }
  bool RightButtonDown() const { return rightDown_; }
  struct Click {
    char button;  // 'L' or 'R'
    bool down;
    ScreenPoint at;
  };
  const std::vector<Click>& ButtonEvents() const { return buttonEvents_; }
  void ClearButtonEvents() { buttonEvents_.clear(); }
  ScreenPoint Cursor() const { return cursor_; }
  const std::string& ClipboardText() const { return clipboard_; }
  bool ClipboardOpen() const { return clipboardOpen_; }
  bool TimerActive(int id) const { return timers_.count(id) != 0; }

  // ---- Platform ----
  uint32_t GetTickCount() override;
  void Sleep(uint32_t ms) override;
  bool QueryPerformanceCounter(int64_t& count) override;
  void PumpMessages() override;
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
  bool TraySetVisible(bool visible) override;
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
  bool ShowWindow(WindowHandle window, int command) override;
  bool PostMessageA(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) override;
  WindowHandle GetWindow(WindowHandle window, uint32_t command) override;
  WindowHandle FindWindowExA(ByteText title) override;
  intptr_t SendMessageA(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) override;
  bool SetWindowPos(WindowHandle window, intptr_t insertAfter, int32_t x, int32_t y, int32_t cx, int32_t cy,
                    uint32_t flags) override;
  int GetWindowTextA(WindowHandle window, std::string& text, int maxCount) override;
  HandleValue CreateToolhelp32Snapshot(uint32_t flags, uint32_t processId) override;
  bool Process32First(HandleValue snapshot, ProcessEntry& entry) override;
  bool Process32Next(HandleValue snapshot, ProcessEntry& entry) override;
  HandleValue OpenProcess(uint32_t access, bool inherit, uint32_t processId) override;
  bool TerminateProcess(HandleValue process, uint32_t exitCode) override;
  bool CloseHandle(HandleValue handle) override;
  HandleValue GetDC(WindowHandle window) override;
  int ReleaseDC(WindowHandle window, HandleValue dc) override;
  uint32_t GetPixel(HandleValue dc, int32_t x, int32_t y) override;
  bool CaptureScreen(HandleValue dc, int32_t left, int32_t top, int32_t width, int32_t height,
                     uint32_t* pixels) override;
  ScreenRect ScreenBounds() override;
  HandleValue SetWindowsHookExA(int idHook, LowLevelHookProc proc, HandleValue module, uint32_t threadId) override;
  intptr_t CallNextHookEx(HandleValue hook, int code, uintptr_t wParam, intptr_t lParam) override;
  bool UnhookWindowsHookEx(HandleValue hook) override;
  HandleValue ModuleHandle() override { return 0x400000; }
  void GetLocalTime(LocalTime& time) override;
  std::string TimeSeparator() override { return timeSeparator_; }
  uint32_t GetFileAttributesA(ByteText path) override;
  bool Beep(uint32_t frequency, uint32_t duration) override;
  bool TrayShowBalloon(ByteText title, ByteText text, uint32_t timeoutMs, uint32_t infoFlags) override;
  WindowHandle GetActiveWindow() override;
  WindowHandle GetLastActivePopup(WindowHandle window) override;
  void ShowMessage(ByteText text) override;
  HandleValue LoadLibraryA(ByteText name) override;
  HandleValue GetModuleHandleA(ByteText name) override;
  uintptr_t GetProcAddress(HandleValue module, ByteText name) override;
  bool CallBlockInput(uintptr_t proc, int32_t block) override;
  int32_t MeasureSplashText(ByteText text) override;
  ScreenPoint PrimaryScreenSize() override { return {screenWidth_, screenHeight_}; }
  void RunSplashWindow(ByteText text, int32_t left, int32_t top, int32_t width, int32_t height,
                       uint32_t intervalMs) override;
  void RunInformationDialog(const InformationDialogContents& contents) override;
  int SHFileOperationA(FileOperationRequest& request) override;
  uint32_t GetLogicalDrives() override;
  intptr_t ShellExecuteA(WindowHandle window, ByteText operation, ByteText file, uint32_t showCommand) override;
  int32_t CoCreateShellLink(HandleValue& shellLink) override;
  int32_t QueryPersistFile(HandleValue shellLink, HandleValue& persistFile) override;
  int32_t PersistFileLoad(HandleValue persistFile, const std::u16string& path, uint32_t mode) override;
  int32_t ShellLinkResolve(HandleValue shellLink, WindowHandle owner, uint32_t flags) override;
  int32_t ShellLinkGetPath(HandleValue shellLink, std::string& path, int bufferSize, uint32_t flags) override;
  uint32_t Release(HandleValue object) override;
  std::u16string AnsiToUtf16(ByteText text) override;
  std::string SystemErrorText(int32_t code) override;
  HandleValue OpenProcessToken(uint32_t access) override;
  bool LookupPrivilegeValueA(ByteText name, uint64_t& luid) override;
  bool AdjustTokenPrivileges(HandleValue token, bool disableAll, const TokenPrivilegeRecord& request,
                             uint32_t bufferLength, TokenPrivilegeRecord& previous, uint32_t& returnLength) override;
  bool ExitWindowsEx(uint32_t flags, uint32_t reason) override;
  uint32_t mixerGetNumDevs() override;
  uint32_t mixerOpen(HandleValue& mixer, uint32_t device, uintptr_t callback, uintptr_t instance,
                     uint32_t flags) override;
  uint32_t mixerGetLineInfoA(HandleValue mixer, MixerLineRecord& line, uint32_t flags) override;
  uint32_t mixerGetLineControlsA(HandleValue mixer, MixerLineControlsRecord& controls, uint32_t flags) override;
  uint32_t mixerGetControlDetailsA(HandleValue mixer, MixerControlDetailsRecord& details, uint32_t flags) override;
  uint32_t mixerSetControlDetails(HandleValue mixer, MixerControlDetailsRecord& details, uint32_t flags) override;
  uint32_t mixerClose(HandleValue mixer) override;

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
  void RecordClock(const char* name);
  void Schedule(uint64_t at, std::function<void()> deliver);
  // Earliest due time of an event or timer; UINT64_MAX when none.
  uint64_t NextDue() const;
  bool DeliverOne();  // delivers the earliest item that is due; false when none
  // Idle pumps: with nothing scheduled, no timer and no log of pumps, the
  // pumps up to the next budget pump deliver nothing, so they are left to
  // the interface's counter (idleArmed_ of them were granted). Anything that
  // could make a pump deliver takes back the rest first.
  void ArmIdlePumps();
  void TakeIdlePumps() {
    const uint64_t taken = idleArmed_ - idlePumps_;
    pumpCount_ += taken;
    pumpsUntilBudget_ -= taken;
    idleArmed_ = idlePumps_ = 0;
  }
  void DeliverHotKey(uint32_t modifiers, uint32_t vk);
  void TypeKey(uint8_t vk);
  // The process has ended: the system closes its handles, hooks, hotkeys,
  // timers, windows and tray icon.
  [[noreturn]] void EndProgram();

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
  bool logging_ = true;
  uint64_t pumpCount_ = 0;
  uint64_t pumpBudget_ = UINT64_MAX;
  uint64_t pumpsUntilBudget_ = UINT64_MAX;
  uint64_t idleArmed_ = 0;
  std::function<void()> onBudgetExhausted_;
  std::function<void(const SimCall&)> logSink_;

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
  std::bitset<256> keysDown_;  // by virtual-key code
  bool leftDown_ = false, rightDown_ = false;
  std::vector<Click> buttonEvents_;

  std::map<WindowHandle, int> vanishing_;
  std::vector<SimWindow> windows_;  // top-level windows in z-order
  WindowHandle nextWindow_ = 0x20000;
  WindowHandle focus_ = 0;

  struct Snapshot {
    std::vector<ProcessEntry> entries;
    size_t next = 0;
  };
  HandleValue NewHandle();
  void DeliverKeyToHooks(uint32_t vk, bool down);

  std::vector<SimProcess> processes_;
  SimProcess own_{996, "tamblo.exe"};
  bool programEnded_ = false;
  uint32_t nextPid_ = 1000;
  bool failSnapshots_ = false;
  HandleValue nextHandle_ = 0x100;
  std::set<HandleValue> handles_;
  std::map<HandleValue, Snapshot> snapshots_;
  std::map<HandleValue, uint32_t> processHandles_;  // handle -> pid
  std::set<HandleValue> dcs_;
  std::vector<uint32_t> screen_;
  uint64_t getPixelCalls_ = 0;
  std::map<HandleValue, LowLevelHookProc> hooks_;
  bool refuseHooks_ = false;
  int64_t localStartSeconds_ = 0;  // seconds since 1970-01-01 of the local clock at time 0
  std::string timeSeparator_ = ":";
  std::map<std::string, uint32_t, FoldedLess> files_;  // by absolute path
  std::string currentDirectory_ = "C:\\";

  uint32_t drives_ = 1u << 2;  // C:
  int shellFailure_ = 0;
  std::vector<std::string> trash_;
  std::vector<ShellOpen> shellOpens_;
  struct Shortcut {
    std::string target;
    bool resolvable;
  };
  std::map<std::string, Shortcut, FoldedLess> shortcuts_;
  struct ComObjectState {
    bool persistFile = false;
    HandleValue link = 0;    // the shell link a persist-file interface belongs to
    std::string loadedPath;  // set by a successful Load
  };
  std::map<HandleValue, ComObjectState> comObjects_;
  int32_t shellLinkFailure_ = 0, persistFileFailure_ = 0;
  bool tokenRefused_ = false, adjustRefused_ = false, exitRefused_ = false, shutdownPrivilege_ = false;
  std::vector<uint32_t> exitRequests_;
  Mixer mixer_;
  std::set<HandleValue> openMixers_;
  std::vector<std::string> plainMessages_;
  bool bindingFails_ = false, inputBlocked_ = false;
  std::vector<Balloon> balloons_;
  std::vector<Splash> splashes_;
  int openSplashes_ = 0;
  uint64_t dialogOpenMs_ = 0;
  std::vector<InformationDialogContents> dialogs_;
  bool dialogShowing_ = false;
  WindowHandle activeWindow_ = 0;

  bool clipboardHeldElsewhere_ = false;
  bool clipboardOpen_ = false;
  std::string clipboard_;
};

}  // namespace tamblo
