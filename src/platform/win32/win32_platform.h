// The real desktop: thin calls of the Windows API, plus the framework
// pieces the runner needs (hidden host window, tray icon with animation and
// menu, timers, message pump).
//
// One class, its methods defined one file per service:
//   win32_host           host window, message loop and modal loop, timers,
//                        hotkeys, message boxes
//   win32_modal_windows  the splash window and the information dialog
//   win32_tray           tray icon, balloon, tray menu
//   win32_input          keys, mouse, cursor, keyboard hooks, BlockInput
//   win32_windows        other programs' windows
//   win32_processes      Toolhelp snapshots and processes
//   win32_screen         device contexts, pixels, screen capture and size
//   win32_files          file attributes, shell operations, shortcuts
//   win32_system         clock, local time, beep, token, exit, working set
//   win32_mixer          audio mixer
//   win32_clipboard      clipboard
// win32_internal.h holds what they share; it includes <windows.h>, this
// header does not.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace tamblo {

class Win32Platform : public Platform {
 public:
  explicit Win32Platform(void* instance);
  ~Win32Platform() override;
  Win32Platform(const Win32Platform&) = delete;
  Win32Platform& operator=(const Win32Platform&) = delete;

  bool CreateHostWindow();
  void DestroyHostWindow();
  // The application's message loop: until the main form has closed.
  void RunMessageLoop();

  // The host window procedure's work; returns true when it handled the message.
  bool HandleMessage(unsigned message, uintptr_t wParam, intptr_t lParam, intptr_t& result);

  uint32_t GetTickCount() override;
  void Sleep(uint32_t ms) override;
  bool QueryPerformanceCounter(int64_t& count) override;
  void PumpMessages() override;
  std::string ExecutablePath() override;
  WindowHandle HostWindow() override;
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
  const uint32_t* CaptureScreen(HandleValue dc, int32_t left, int32_t top, int32_t width, int32_t height) override;
  void EndScreenCapture() override;
  ScreenRect ScreenBounds() override;
  HandleValue SetWindowsHookExA(int idHook, LowLevelHookProc proc, void* context, HandleValue module,
                                uint32_t threadId) override;
  intptr_t CallNextHookEx(HandleValue hook, int code, uintptr_t wParam, intptr_t lParam) override;
  bool UnhookWindowsHookEx(HandleValue hook) override;
  HandleValue ModuleHandle() override;
  void GetLocalTime(LocalTime& time) override;
  std::string TimeSeparator() override;
  uint32_t GetFileAttributesA(ByteText path) override;
  HandleValue CreateFileA(ByteText path, uint32_t access, uint32_t shareMode, uint32_t creation,
                          uint32_t flags) override;
  bool GetFileSizeEx(HandleValue file, int64_t& size) override;
  bool SetFilePointerEx(HandleValue file, int64_t distance, uint32_t moveMethod) override;
  bool ReadFile(HandleValue file, char* buffer, uint32_t count, uint32_t& read) override;
  uint32_t GetLastError() override;
  std::string GetFullPathNameA(ByteText path) override;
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
  ScreenPoint PrimaryScreenSize() override;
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

  // A modal loop of our own: pumps until `done` is set or the application
  // ends. With a dialog window, the dialog manager gets the keys first:
  // Enter presses the focused (or default) button, Esc cancels, Tab moves.
  void RunModalLoop(const bool& done, void* dialog = nullptr);

  // The hint as the notification area last accepted it (the szTip of the
  // last NIM_ADD or NIM_MODIFY that Shell_NotifyIconA took).
  const std::string& ShownTrayHint() const { return shownHint_; }

  // The system hook procedure's work: runs the installed keyboard hooks,
  // newest first, each passing the event on by CallNextHookEx.
  intptr_t RunHooks(int code, uintptr_t wParam, intptr_t lParam);

 private:
  enum class Icon { Application, Frame1, Frame2 };
  bool TrayNotify(unsigned long message);
  void ShowPopupMenu();
  void SetTrayIcon(Icon icon);
  void DispatchOne(void* msg);

  void* instance_;
  void* window_ = nullptr;
  void* icons_[3] = {nullptr, nullptr, nullptr};
  std::string hint_;
  std::string shownHint_;
  Icon icon_ = Icon::Application;
  bool trayAdded_ = false;
  bool trayVisible_ = true;
  bool trayRemoved_ = false;
  bool animate_ = false;
  uint32_t animateInterval_ = 450;
  bool leftPressed_ = false;
  bool terminated_ = false;
  unsigned taskbarCreatedMessage_ = 0;
  // The last screen capture (CaptureScreen): a memory DC with a DIB section.
  void* captureDC_ = nullptr;
  void* captureBitmap_ = nullptr;
  void* captureOld_ = nullptr;

  // Keyboard hooks, oldest first, behind one system hook.
  struct Hook {
    HandleValue id;
    LowLevelHookProc proc;
    void* context;
  };
  // Calls the newest hook installed before the hook `id` (or the system's
  // next hook when there is none).
  intptr_t CallHookBefore(HandleValue id, int code, uintptr_t wParam, intptr_t lParam);
  void RemoveSystemHook();
  std::vector<Hook> hooks_;
  HandleValue systemHook_ = 0;
  HandleValue lastHookId_ = 0;
  HandleValue runningHook_ = 0;  // the hook whose procedure is running; 0 when none
};

}  // namespace tamblo
