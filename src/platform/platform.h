// The interface between the runner's logic and the desktop: one abstract
// class per service, and the Desktop that holds one of each. Methods are
// named after the Windows services they stand for and take the same
// arguments in project types (platform_types.h); results mean what the
// Windows results mean. Implementations: platform/win32 (the real desktop,
// one class per service) and platform/sim (a simulated desktop with a
// virtual clock, one model per service, used by tests and the tools).
//
// A call belongs to the service whose state it reads or changes, and a
// kernel handle is closed through the service that opened it: each of
// processes, files and system has its own CloseHandle. A desktop owns its
// services and nothing destroys one through its interface, so their
// destructors are protected and not virtual (no destructor entries, no
// deleting destructors in the runner).
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform_types.h"

namespace tamblo {

// What the information dialog shows; built by ui/information_dialog.
struct InformationDialogContents;

// What the host window's procedure hands to the host. The desktop calls
// these from inside its message processing, so they may run nested inside a
// run. Implementations never let an exception out of them.
class DesktopEvents {
 public:
  virtual ~DesktopEvents() = default;
  virtual void OnHotkey(int32_t id) = 0;  // WM_HOTKEY (the host's WMHotKey)
  virtual void OnTimer(int timerId) = 0;
  virtual void OnTrayClick() = 0;  // a left click on the tray icon (TI_exClick)
  virtual void OnMenuItem(int item) = 0;
  virtual void OnCloseRequest() = 0;  // the host window is asked to close
};

// The host window, its message pump, timers and hotkeys, and the
// application object. The host window's procedure hands its events to the
// DesktopEvents set here.
class HostService {
 public:
  void SetEvents(DesktopEvents* events) { events_ = events; }
  DesktopEvents* Events() const { return events_; }

  // Message pump: dispatch every waiting message, then return. The execution
  // loop pumps at every line, and a virtual call per line costs more than
  // the line itself; a desktop that knows its next calls will find nothing
  // (the simulated desktop with no event, timer or log of pumps) sets
  // idlePumps_ to their number, and each of those calls costs a count.
  void ProcessMessages() {
    if (idlePumps_ != 0) {
      --idlePumps_;
      return;
    }
    PumpMessages();
  }

  // Application object and host window. ExecutablePath is the program's
  // path in the code page (what names it in titles and messages);
  // GetModuleFileNameW is the whole path in UTF-16, any characters and any
  // length, by which the program opens its own file.
  virtual std::string ExecutablePath() = 0;
  virtual std::u16string GetModuleFileNameW() = 0;
  virtual WindowHandle HostWindow() = 0;
  virtual void RestoreApplication() = 0;        // restore when minimized
  virtual void SetShowMainForm(bool show) = 0;  // false: no window, no taskbar button
  virtual void ShowHostWindow() = 0;
  virtual void CloseMainForm() = 0;  // terminates the message loop
  virtual bool Terminated() = 0;

  // Waits until a message arrives for this thread (one already waiting
  // counts) or `milliseconds` pass, without using the processor: 0 when a
  // message is there, win::kWaitTimeout when the time passed first. It
  // dispatches nothing; ProcessMessages does that afterwards.
  virtual uint32_t MsgWaitForMultipleObjects(uint32_t milliseconds) = 0;

  // Timers of the host window.
  virtual void SetTimer(int id, uint32_t intervalMs) = 0;
  virtual void KillTimer(int id) = 0;

  // Hotkeys.
  virtual bool RegisterHotKey(WindowHandle window, int32_t id, uint32_t modifiers, uint32_t vk) = 0;
  virtual bool UnregisterHotKey(WindowHandle window, int32_t id) = 0;

 protected:
  ~HostService() = default;
  virtual void PumpMessages() = 0;
  uint64_t idlePumps_ = 0;  // calls of ProcessMessages that will find nothing to deliver

 private:
  DesktopEvents* events_ = nullptr;
};

// The tray icon TI_ex: its hint, animation and balloon.
class TrayService {
 public:
  // TrayCreate adds the icon to the notification area with the hint set so
  // far; false when the notification area refuses it.
  virtual bool TrayCreate() = 0;
  virtual void TraySetAnimate(bool on) = 0;
  virtual void TraySetAnimateInterval(uint32_t ms) = 0;
  virtual void TraySetHint(ByteText hint) = 0;
  virtual void TraySetApplicationIcon() = 0;
  virtual bool TraySetVisible(bool visible) = 0;  // false when the notification area refuses
  virtual void TrayRemove() = 0;                  // remove from the notification area for good
  // The balloon (NIM_MODIFY with NIF_INFO): at most 255 bytes of text.
  virtual bool TrayShowBalloon(ByteText title, ByteText text, uint32_t timeoutMs, uint32_t infoFlags) = 0;

 protected:
  ~TrayService() = default;
};

// The runner's own modal windows: message boxes, the splash window and the
// information dialog. Each pumps the host's messages while it is open.
class DialogService {
 public:
  virtual int MessageBoxA(WindowHandle owner, ByteText text, ByteText caption, uint32_t type) = 0;
  virtual void ShowErrorMessage(ByteText text) = 0;  // the default error handler's box
  // The framework's plain message dialog: the text, OK, the application title.
  virtual void ShowMessage(ByteText text) = 0;
  // Active window and the application's last active pop-up (message box owner).
  virtual WindowHandle GetActiveWindow() = 0;
  virtual WindowHandle GetLastActivePopup(WindowHandle window) = 0;

  // The splash window: measured label width (Arial, 12-pixel height, "&"
  // rules), and the whole modal lifecycle (fade-in, modal loop until its
  // timer ticks, fade-out, free).
  virtual int32_t MeasureSplashText(ByteText text) = 0;
  virtual void RunSplashWindow(ByteText text, int32_t left, int32_t top, int32_t width, int32_t height,
                               uint32_t intervalMs) = 0;

  // The information dialog, shown modally until the user closes it.
  virtual void RunInformationDialog(const InformationDialogContents& contents) = 0;

 protected:
  ~DialogService() = default;
};

// Synthesized keys and mouse, the cursor, low-level keyboard hooks, and
// BlockInput called through an address bound at run time.
class InputService {
 public:
  virtual void keybd_event(uint8_t vk, uint8_t scan, uint32_t flags, uintptr_t extraInfo) = 0;
  virtual void mouse_event(uint32_t flags, int32_t dx, int32_t dy, int32_t data, uintptr_t extraInfo) = 0;
  virtual uint32_t MapVirtualKeyA(uint32_t code, uint32_t mapType) = 0;
  virtual bool SetCursorPos(int32_t x, int32_t y) = 0;
  virtual bool GetCursorPos(ScreenPoint& point) = 0;

  // Low-level keyboard hook: `proc` is called with `context` for each key
  // event until the hook is removed.
  virtual HandleValue SetWindowsHookExA(int idHook, LowLevelHookProc proc, void* context, HandleValue module,
                                        uint32_t threadId) = 0;
  virtual intptr_t CallNextHookEx(HandleValue hook, int code, uintptr_t wParam, intptr_t lParam) = 0;
  virtual bool UnhookWindowsHookEx(HandleValue hook) = 0;
  virtual HandleValue ModuleHandle() = 0;

  // Binding a system procedure; BlockInput called through the bound address.
  virtual HandleValue LoadLibraryA(ByteText name) = 0;
  virtual HandleValue GetModuleHandleA(ByteText name) = 0;
  virtual uintptr_t GetProcAddress(HandleValue module, ByteText name) = 0;
  virtual bool CallBlockInput(uintptr_t proc, int32_t block) = 0;

 protected:
  ~InputService() = default;
};

// Other programs' top-level windows.
class WindowService {
 public:
  virtual WindowHandle FindWindowA(ByteText title) = 0;  // class name always NULL
  virtual bool GetWindowRect(WindowHandle window, ScreenRect& rect) = 0;
  // ShowWindowAsync and SetWindowPos with SWP_ASYNCWINDOWPOS leave the
  // change in the window's own queue and return at once: a window whose
  // program stopped responding cannot make the caller wait.
  virtual bool ShowWindowAsync(WindowHandle window, int command) = 0;
  virtual bool PostMessageA(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;
  virtual WindowHandle GetWindow(WindowHandle window, uint32_t command) = 0;
  virtual WindowHandle FindWindowExA(ByteText title) = 0;  // parent, child after and class all NULL
  virtual intptr_t SendMessageA(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;
  // Sends without waiting: `callback` gets the answer while this thread
  // processes its messages (at once for a window of this thread). False
  // when the message could not be sent (no such window).
  virtual bool SendMessageCallbackA(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam,
                                    SendAsyncProc callback, uintptr_t data) = 0;
  virtual bool SetWindowPos(WindowHandle window, intptr_t insertAfter, int32_t x, int32_t y, int32_t cx, int32_t cy,
                            uint32_t flags) = 0;
  // GetWindowTextA into a buffer of maxCount bytes: at most maxCount - 1
  // bytes of the title; returns their number (0 when there is none).
  virtual int GetWindowTextA(WindowHandle window, std::string& text, int maxCount) = 0;

 protected:
  ~WindowService() = default;
};

// Processes through Toolhelp snapshots, opened and terminated.
class ProcessService {
 public:
  virtual HandleValue CreateToolhelp32Snapshot(uint32_t flags, uint32_t processId) = 0;  // 0 on failure
  virtual bool Process32First(HandleValue snapshot, ProcessEntry& entry) = 0;
  virtual bool Process32Next(HandleValue snapshot, ProcessEntry& entry) = 0;
  virtual HandleValue OpenProcess(uint32_t access, bool inherit, uint32_t processId) = 0;
  virtual bool TerminateProcess(HandleValue process, uint32_t exitCode) = 0;
  // Closes a snapshot or a process handle.
  virtual bool CloseHandle(HandleValue handle) = 0;

 protected:
  ~ProcessService() = default;
};

// Screen pixels through device contexts, and the screen's size.
class ScreenService {
 public:
  // ScreenBounds is the rectangle of readable points (right and bottom
  // exclusive).
  //
  // CaptureScreen copies the rectangle (left, top, width, height), which
  // must lie within ScreenBounds, from the screen DC into memory of the
  // desktop's own and returns its pixels row by row as the screen holds
  // them: 0x00RRGGBB, red in bits 16-23, the byte order reversed from
  // COLORREF (the top byte is not meaningful). It returns nullptr when it
  // cannot (a rectangle off the screen or empty, no memory, a failed copy).
  // The pixels stay valid until the next CaptureScreen or EndScreenCapture,
  // which frees them. A view with no copy and no swap is what keeps a whole
  // screen search at the price of the capture: a second buffer would add a
  // conversion of every pixel to every search.
  virtual HandleValue GetDC(WindowHandle window) = 0;
  virtual int ReleaseDC(WindowHandle window, HandleValue dc) = 0;
  virtual uint32_t GetPixel(HandleValue dc, int32_t x, int32_t y) = 0;
  virtual const uint32_t* CaptureScreen(HandleValue dc, int32_t left, int32_t top, int32_t width, int32_t height) = 0;
  virtual void EndScreenCapture() = 0;
  virtual ScreenRect ScreenBounds() = 0;
  // The primary screen's size (where the splash window is centred).
  virtual ScreenPoint PrimaryScreenSize() = 0;

 protected:
  ~ScreenService() = default;
};

// Files and the shell: attributes, the reading of a file, the shell's file
// operation, drives, ShellExecute, and shortcuts read through the
// shell-link COM objects.
class FileService {
 public:
  virtual uint32_t GetFileAttributesA(ByteText path) = 0;
  // Reading a file (the program's own, for its package). CreateFileA opens
  // `path` (security attributes and template NULL); kInvalidHandleValue on
  // failure, and GetLastError then tells why (2 no such file, 3 no such
  // folder, 5 a directory or no access, 32 held by another program without
  // sharing). The handle is closed with this service's CloseHandle.
  // SetFilePointerEx fails (131) for a position before the start and leaves
  // the position as it was. ReadFile reads up to `count` bytes from the
  // position; `read` says how many arrived (0 at the end of the file).
  virtual HandleValue CreateFileA(ByteText path, uint32_t access, uint32_t shareMode, uint32_t creation,
                                  uint32_t flags) = 0;
  // The same by a UTF-16 path, which may hold what the code page cannot and
  // be longer than 260 characters.
  virtual HandleValue CreateFileW(const std::u16string& path, uint32_t access, uint32_t shareMode, uint32_t creation,
                                  uint32_t flags) = 0;
  virtual bool GetFileSizeEx(HandleValue file, int64_t& size) = 0;
  virtual bool SetFilePointerEx(HandleValue file, int64_t distance, uint32_t moveMethod) = 0;
  virtual bool ReadFile(HandleValue file, char* buffer, uint32_t count, uint32_t& read) = 0;
  virtual bool CloseHandle(HandleValue file) = 0;
  virtual uint32_t GetLastError() = 0;
  // The absolute form of `path` (GetFullPathNameA); `path` itself when the
  // system cannot form it.
  virtual std::string GetFullPathNameA(ByteText path) = 0;

  // Shell.
  virtual int SHFileOperationA(FileOperationRequest& request) = 0;
  virtual uint32_t GetLogicalDrives() = 0;
  virtual intptr_t ShellExecuteA(WindowHandle window, ByteText operation, ByteText file, uint32_t showCommand) = 0;
  // The shell-link object (results are HRESULTs; objects are released with Release).
  virtual int32_t CoCreateShellLink(HandleValue& shellLink) = 0;
  virtual int32_t QueryPersistFile(HandleValue shellLink, HandleValue& persistFile) = 0;
  virtual int32_t PersistFileLoad(HandleValue persistFile, const std::u16string& path, uint32_t mode) = 0;
  virtual int32_t ShellLinkResolve(HandleValue shellLink, WindowHandle owner, uint32_t flags) = 0;
  virtual int32_t ShellLinkGetPath(HandleValue shellLink, std::string& path, int bufferSize, uint32_t flags) = 0;
  virtual uint32_t Release(HandleValue object) = 0;
  virtual std::u16string AnsiToUtf16(ByteText text) = 0;  // MultiByteToWideChar(CP_ACP)
  // WideCharToMultiByte(CP_ACP): "?" for a character the code page lacks.
  virtual std::string Utf16ToAnsi(const std::u16string& text) = 0;
  virtual std::string SystemErrorText(int32_t code) = 0;  // empty when the system has none

 protected:
  ~FileService() = default;
};

// The clock and sleep, the local time, Beep, the process token and exit
// requests, the working set and the Windows family.
class SystemService {
 public:
  virtual uint32_t GetTickCount() = 0;
  virtual void Sleep(uint32_t ms) = 0;
  virtual bool QueryPerformanceCounter(int64_t& count) = 0;

  // Local time, and the user's time separator (LOCALE_STIME).
  virtual void GetLocalTime(LocalTime& time) = 0;
  virtual std::string TimeSeparator() = 0;

  virtual bool Beep(uint32_t frequency, uint32_t duration) = 0;

  // Power and token privileges. The token is closed with this service's
  // CloseHandle.
  virtual HandleValue OpenProcessToken(uint32_t access) = 0;  // of the current process; 0 on failure
  virtual bool LookupPrivilegeValueA(ByteText name, uint64_t& luid) = 0;
  virtual bool AdjustTokenPrivileges(HandleValue token, bool disableAll, const TokenPrivilegeRecord& request,
                                     uint32_t bufferLength, TokenPrivilegeRecord& previous, uint32_t& returnLength) = 0;
  virtual bool CloseHandle(HandleValue token) = 0;
  virtual bool ExitWindowsEx(uint32_t flags, uint32_t reason) = 0;

  virtual bool IsNtFamily() = 0;
  virtual bool SetProcessWorkingSetSize(intptr_t minimum, intptr_t maximum) = 0;

 protected:
  ~SystemService() = default;
};

// The audio mixer (MMRESULT: 0 is success), and the endpoint volume.
class MixerService {
 public:
  virtual uint32_t mixerGetNumDevs() = 0;
  virtual uint32_t mixerOpen(HandleValue& mixer, uint32_t device, uintptr_t callback, uintptr_t instance,
                             uint32_t flags) = 0;
  virtual uint32_t mixerGetLineInfoA(HandleValue mixer, MixerLineRecord& line, uint32_t flags) = 0;
  virtual uint32_t mixerGetLineControlsA(HandleValue mixer, MixerLineControlsRecord& controls, uint32_t flags) = 0;
  virtual uint32_t mixerGetControlDetailsA(HandleValue mixer, MixerControlDetailsRecord& details, uint32_t flags) = 0;
  virtual uint32_t mixerSetControlDetails(HandleValue mixer, MixerControlDetailsRecord& details, uint32_t flags) = 0;
  virtual uint32_t mixerClose(HandleValue mixer) = 0;

  // The default output device's endpoint volume, the master volume of the
  // systems since Vista (HRESULTs: 0 is S_OK). ActivateEndpointVolume is
  // the device enumerator's GetDefaultAudioEndpoint(eRender, eConsole) and
  // the device's Activate of IAudioEndpointVolume; it fails where there is
  // no such device or no such interface (the system has only the mixer).
  // The level is the scalar 0.0 to 1.0. ReleaseEndpointVolume releases it.
  virtual int32_t ActivateEndpointVolume(HandleValue& volume) = 0;
  virtual int32_t GetMasterVolumeLevelScalar(HandleValue volume, float& level) = 0;
  virtual int32_t SetMasterVolumeLevelScalar(HandleValue volume, float level) = 0;
  virtual uint32_t ReleaseEndpointVolume(HandleValue volume) = 0;

 protected:
  ~MixerService() = default;
};

// The clipboard. SetClipboardText is SetClipboardData(CF_TEXT) of movable
// shared memory holding the bytes and one zero byte.
class ClipboardService {
 public:
  virtual bool OpenClipboard(WindowHandle owner) = 0;
  virtual bool EmptyClipboard() = 0;
  virtual bool SetClipboardText(ByteText bytes) = 0;
  virtual bool CloseClipboard() = 0;

 protected:
  ~ClipboardService() = default;
};

// The desktop the logic acts on: one service of each kind. It refers to
// services that a desktop (SimDesktop, Win32Desktop) owns, and is passed
// and copied freely while that desktop lives.
struct Desktop {
  HostService& host;
  TrayService& tray;
  DialogService& dialogs;
  InputService& input;
  WindowService& windows;
  ProcessService& processes;
  ScreenService& screen;
  FileService& files;
  SystemService& system;
  MixerService& mixer;
  ClipboardService& clipboard;
};

}  // namespace tamblo
