// A simulated desktop: a model of the services the runner uses, driven by a
// virtual clock and a schedule of events. Calls change its state and land in
// an ordered log with their arguments and the virtual time.
//
// Each service is its own model, with its state, its set-up and its calls:
//   sim_core      the virtual clock, the call log, handle values
//   sim_host      host window, message loop and schedule, timers, hotkeys,
//                 message boxes, splash window, information dialog
//   sim_tray      tray icon and balloons
//   sim_input     keys, mouse, cursor, keyboard hooks, BlockInput
//   sim_windows   top-level windows
//   sim_processes processes, snapshots, process handles
//   sim_screen    screen pixels and device contexts
//   sim_files     files, working directory, shell operations, shortcuts
//   sim_system    clock calls, local time, beep, token, exit, working set
//   sim_mixer     audio mixer
//   sim_clipboard clipboard
// SimDesktop composes them: their set-up and inspection calls are its own,
// and each platform call below hands over to the model of its service.
#pragma once

#include "platform/platform.h"
#include "platform/sim/sim_clipboard.h"
#include "platform/sim/sim_core.h"
#include "platform/sim/sim_files.h"
#include "platform/sim/sim_host.h"
#include "platform/sim/sim_input.h"
#include "platform/sim/sim_mixer.h"
#include "platform/sim/sim_processes.h"
#include "platform/sim/sim_screen.h"
#include "platform/sim/sim_system.h"
#include "platform/sim/sim_tray.h"
#include "platform/sim/sim_windows.h"

namespace tamblo {

class SimDesktop final : public Platform,
                         private SimCore,
                         public SimSystem,
                         public SimClipboard,
                         public SimScreen,
                         public SimWindows,
                         public SimTray,
                         public SimInput,
                         public SimMixer,
                         public SimFiles,
                         public SimProcesses,
                         public SimHost {
 public:
  SimDesktop();
  SimDesktop(const SimDesktop&) = delete;
  SimDesktop& operator=(const SimDesktop&) = delete;

  // ---- the clock and the log ----
  using SimCore::CallsTo;
  using SimCore::ClearLog;
  using SimCore::FlushLog;
  using SimCore::kHostWindow;
  using SimCore::Log;
  using SimCore::Now;
  using SimCore::OpenHandles;
  using SimCore::SetLogging;
  using SimCore::SetLogSink;

  // ---- Platform ----
  // Host window, message loop, timers and hotkeys.
  void PumpMessages() override { SimHost::PumpMessages(); }
  std::string ExecutablePath() override { return SimHost::ExecutablePath(); }
  WindowHandle HostWindow() override { return SimHost::HostWindow(); }
  void RestoreApplication() override { SimHost::RestoreApplication(); }
  void SetShowMainForm(bool show) override { SimHost::SetShowMainForm(show); }
  void ShowHostWindow() override { SimHost::ShowHostWindow(); }
  void ShowErrorMessage(ByteText text) override { SimHost::ShowErrorMessage(text); }
  void CloseMainForm() override { SimHost::CloseMainForm(); }
  bool Terminated() override { return SimHost::Terminated(); }
  void SetTimer(int id, uint32_t intervalMs) override { SimHost::SetTimer(id, intervalMs); }
  void KillTimer(int id) override { SimHost::KillTimer(id); }
  bool RegisterHotKey(WindowHandle window, int32_t id, uint32_t modifiers, uint32_t vk) override {
    return SimHost::RegisterHotKey(window, id, modifiers, vk);
  }
  bool UnregisterHotKey(WindowHandle window, int32_t id) override { return SimHost::UnregisterHotKey(window, id); }
  int MessageBoxA(WindowHandle owner, ByteText text, ByteText caption, uint32_t type) override {
    return SimHost::MessageBoxA(owner, text, caption, type);
  }
  WindowHandle GetActiveWindow() override { return SimHost::GetActiveWindow(); }
  WindowHandle GetLastActivePopup(WindowHandle window) override { return SimHost::GetLastActivePopup(window); }
  void ShowMessage(ByteText text) override { SimHost::ShowMessage(text); }
  int32_t MeasureSplashText(ByteText text) override { return SimHost::MeasureSplashText(text); }
  void RunSplashWindow(ByteText text, int32_t left, int32_t top, int32_t width, int32_t height,
                       uint32_t intervalMs) override {
    SimHost::RunSplashWindow(text, left, top, width, height, intervalMs);
  }
  void RunInformationDialog(const InformationDialogContents& contents) override {
    SimHost::RunInformationDialog(contents);
  }

  // Tray.
  bool TrayCreate() override { return SimTray::TrayCreate(); }
  void TraySetAnimate(bool on) override { SimTray::TraySetAnimate(on); }
  void TraySetAnimateInterval(uint32_t ms) override { SimTray::TraySetAnimateInterval(ms); }
  void TraySetHint(ByteText hint) override { SimTray::TraySetHint(hint); }
  void TraySetApplicationIcon() override { SimTray::TraySetApplicationIcon(); }
  bool TraySetVisible(bool visible) override { return SimTray::TraySetVisible(visible); }
  void TrayRemove() override { SimTray::TrayRemove(); }
  bool TrayShowBalloon(ByteText title, ByteText text, uint32_t timeoutMs, uint32_t infoFlags) override {
    return SimTray::TrayShowBalloon(title, text, timeoutMs, infoFlags);
  }

  // Input.
  // A synthesized key passes the low-level hooks installed when it is sent,
  // as on Windows, where the input thread calls each through the hooking
  // thread's queue: so at that thread's next pump, not inside keybd_event.
  void keybd_event(uint8_t vk, uint8_t scan, uint32_t flags, uintptr_t extraInfo) override {
    SimInput::keybd_event(vk, scan, flags, extraInfo);
    if (InstalledHooks() == 0) return;
    ScheduleAction(Now(), [this, vk, down = !(flags & win::kKeyEventKeyUp), hooks = HookHandles()] {
      DeliverKeyToHooks(vk, down, true, &hooks);
    });
  }
  void mouse_event(uint32_t flags, int32_t dx, int32_t dy, int32_t data, uintptr_t extraInfo) override {
    SimInput::mouse_event(flags, dx, dy, data, extraInfo);
  }
  uint32_t MapVirtualKeyA(uint32_t code, uint32_t mapType) override { return SimInput::MapVirtualKeyA(code, mapType); }
  bool SetCursorPos(int32_t x, int32_t y) override { return SimInput::SetCursorPos(x, y); }
  bool GetCursorPos(ScreenPoint& point) override { return SimInput::GetCursorPos(point); }
  HandleValue SetWindowsHookExA(int idHook, LowLevelHookProc proc, void* context, HandleValue module,
                                uint32_t threadId) override {
    return SimInput::SetWindowsHookExA(idHook, proc, context, module, threadId);
  }
  intptr_t CallNextHookEx(HandleValue hook, int code, uintptr_t wParam, intptr_t lParam) override {
    return SimInput::CallNextHookEx(hook, code, wParam, lParam);
  }
  bool UnhookWindowsHookEx(HandleValue hook) override { return SimInput::UnhookWindowsHookEx(hook); }
  HandleValue ModuleHandle() override { return SimInput::ModuleHandle(); }
  HandleValue LoadLibraryA(ByteText name) override { return SimInput::LoadLibraryA(name); }
  HandleValue GetModuleHandleA(ByteText name) override { return SimInput::GetModuleHandleA(name); }
  uintptr_t GetProcAddress(HandleValue module, ByteText name) override {
    return SimInput::GetProcAddress(module, name);
  }
  bool CallBlockInput(uintptr_t proc, int32_t block) override { return SimInput::CallBlockInput(proc, block); }

  // Windows.
  WindowHandle FindWindowA(ByteText title) override { return SimWindows::FindWindowA(title); }
  bool GetWindowRect(WindowHandle window, ScreenRect& rect) override { return SimWindows::GetWindowRect(window, rect); }
  bool ShowWindow(WindowHandle window, int command) override { return SimWindows::ShowWindow(window, command); }
  bool PostMessageA(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) override {
    return SimWindows::PostMessageA(window, message, wParam, lParam);
  }
  WindowHandle GetWindow(WindowHandle window, uint32_t command) override {
    return SimWindows::GetWindow(window, command);
  }
  WindowHandle FindWindowExA(ByteText title) override { return SimWindows::FindWindowExA(title); }
  intptr_t SendMessageA(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) override {
    return SimWindows::SendMessageA(window, message, wParam, lParam);
  }
  bool SetWindowPos(WindowHandle window, intptr_t insertAfter, int32_t x, int32_t y, int32_t cx, int32_t cy,
                    uint32_t flags) override {
    return SimWindows::SetWindowPos(window, insertAfter, x, y, cx, cy, flags);
  }
  int GetWindowTextA(WindowHandle window, std::string& text, int maxCount) override {
    return SimWindows::GetWindowTextA(window, text, maxCount);
  }

  // Processes.
  HandleValue CreateToolhelp32Snapshot(uint32_t flags, uint32_t processId) override {
    return SimProcesses::CreateToolhelp32Snapshot(flags, processId);
  }
  bool Process32First(HandleValue snapshot, ProcessEntry& entry) override {
    return SimProcesses::Process32First(snapshot, entry);
  }
  bool Process32Next(HandleValue snapshot, ProcessEntry& entry) override {
    return SimProcesses::Process32Next(snapshot, entry);
  }
  HandleValue OpenProcess(uint32_t access, bool inherit, uint32_t processId) override {
    return SimProcesses::OpenProcess(access, inherit, processId);
  }
  bool TerminateProcess(HandleValue process, uint32_t exitCode) override {
    return SimProcesses::TerminateProcess(process, exitCode);
  }
  // A file's handle closes in the files; every other kernel handle here.
  bool CloseHandle(HandleValue handle) override {
    return SimFiles::CloseFile(handle) || SimProcesses::CloseHandle(handle);
  }

  // Screen.
  HandleValue GetDC(WindowHandle window) override { return SimScreen::GetDC(window); }
  int ReleaseDC(WindowHandle window, HandleValue dc) override { return SimScreen::ReleaseDC(window, dc); }
  uint32_t GetPixel(HandleValue dc, int32_t x, int32_t y) override { return SimScreen::GetPixel(dc, x, y); }
  const uint32_t* CaptureScreen(HandleValue dc, int32_t left, int32_t top, int32_t width, int32_t height) override {
    return SimScreen::CaptureScreen(dc, left, top, width, height);
  }
  void EndScreenCapture() override { SimScreen::EndScreenCapture(); }
  ScreenRect ScreenBounds() override { return SimScreen::ScreenBounds(); }
  ScreenPoint PrimaryScreenSize() override { return SimScreen::PrimaryScreenSize(); }

  // Shell and files.
  uint32_t GetFileAttributesA(ByteText path) override { return SimFiles::GetFileAttributesA(path); }
  HandleValue CreateFileA(ByteText path, uint32_t access, uint32_t shareMode, uint32_t creation,
                          uint32_t flags) override {
    return SimFiles::CreateFileA(path, access, shareMode, creation, flags);
  }
  bool GetFileSizeEx(HandleValue file, int64_t& size) override { return SimFiles::GetFileSizeEx(file, size); }
  bool SetFilePointerEx(HandleValue file, int64_t distance, uint32_t moveMethod) override {
    return SimFiles::SetFilePointerEx(file, distance, moveMethod);
  }
  bool ReadFile(HandleValue file, char* buffer, uint32_t count, uint32_t& read) override {
    return SimFiles::ReadFile(file, buffer, count, read);
  }
  uint32_t GetLastError() override { return SimFiles::GetLastError(); }
  std::string GetFullPathNameA(ByteText path) override { return SimFiles::GetFullPathNameA(path); }
  int SHFileOperationA(FileOperationRequest& request) override { return SimFiles::SHFileOperationA(request); }
  uint32_t GetLogicalDrives() override { return SimFiles::GetLogicalDrives(); }
  intptr_t ShellExecuteA(WindowHandle window, ByteText operation, ByteText file, uint32_t showCommand) override {
    return SimFiles::ShellExecuteA(window, operation, file, showCommand);
  }
  int32_t CoCreateShellLink(HandleValue& shellLink) override { return SimFiles::CoCreateShellLink(shellLink); }
  int32_t QueryPersistFile(HandleValue shellLink, HandleValue& persistFile) override {
    return SimFiles::QueryPersistFile(shellLink, persistFile);
  }
  int32_t PersistFileLoad(HandleValue persistFile, const std::u16string& path, uint32_t mode) override {
    return SimFiles::PersistFileLoad(persistFile, path, mode);
  }
  int32_t ShellLinkResolve(HandleValue shellLink, WindowHandle owner, uint32_t flags) override {
    return SimFiles::ShellLinkResolve(shellLink, owner, flags);
  }
  int32_t ShellLinkGetPath(HandleValue shellLink, std::string& path, int bufferSize, uint32_t flags) override {
    return SimFiles::ShellLinkGetPath(shellLink, path, bufferSize, flags);
  }
  uint32_t Release(HandleValue object) override { return SimFiles::Release(object); }
  std::u16string AnsiToUtf16(ByteText text) override { return SimFiles::AnsiToUtf16(text); }
  std::string SystemErrorText(int32_t code) override { return SimFiles::SystemErrorText(code); }

  // System: time, beep, token, power, working set.
  uint32_t GetTickCount() override { return SimSystem::GetTickCount(); }
  void Sleep(uint32_t ms) override { SimSystem::Sleep(ms); }
  bool QueryPerformanceCounter(int64_t& count) override { return SimSystem::QueryPerformanceCounter(count); }
  void GetLocalTime(LocalTime& time) override { SimSystem::GetLocalTime(time); }
  std::string TimeSeparator() override { return SimSystem::TimeSeparator(); }
  bool Beep(uint32_t frequency, uint32_t duration) override { return SimSystem::Beep(frequency, duration); }
  HandleValue OpenProcessToken(uint32_t access) override { return SimSystem::OpenProcessToken(access); }
  bool LookupPrivilegeValueA(ByteText name, uint64_t& luid) override {
    return SimSystem::LookupPrivilegeValueA(name, luid);
  }
  bool AdjustTokenPrivileges(HandleValue token, bool disableAll, const TokenPrivilegeRecord& request,
                             uint32_t bufferLength, TokenPrivilegeRecord& previous, uint32_t& returnLength) override {
    return SimSystem::AdjustTokenPrivileges(token, disableAll, request, bufferLength, previous, returnLength);
  }
  bool ExitWindowsEx(uint32_t flags, uint32_t reason) override { return SimSystem::ExitWindowsEx(flags, reason); }
  bool IsNtFamily() override { return SimSystem::IsNtFamily(); }
  bool SetProcessWorkingSetSize(intptr_t minimum, intptr_t maximum) override {
    return SimSystem::SetProcessWorkingSetSize(minimum, maximum);
  }

  // Mixer.
  uint32_t mixerGetNumDevs() override { return SimMixer::mixerGetNumDevs(); }
  uint32_t mixerOpen(HandleValue& mixer, uint32_t device, uintptr_t callback, uintptr_t instance,
                     uint32_t flags) override {
    return SimMixer::mixerOpen(mixer, device, callback, instance, flags);
  }
  uint32_t mixerGetLineInfoA(HandleValue mixer, MixerLineRecord& line, uint32_t flags) override {
    return SimMixer::mixerGetLineInfoA(mixer, line, flags);
  }
  uint32_t mixerGetLineControlsA(HandleValue mixer, MixerLineControlsRecord& controls, uint32_t flags) override {
    return SimMixer::mixerGetLineControlsA(mixer, controls, flags);
  }
  uint32_t mixerGetControlDetailsA(HandleValue mixer, MixerControlDetailsRecord& details, uint32_t flags) override {
    return SimMixer::mixerGetControlDetailsA(mixer, details, flags);
  }
  uint32_t mixerSetControlDetails(HandleValue mixer, MixerControlDetailsRecord& details, uint32_t flags) override {
    return SimMixer::mixerSetControlDetails(mixer, details, flags);
  }
  uint32_t mixerClose(HandleValue mixer) override { return SimMixer::mixerClose(mixer); }

  // Clipboard.
  bool OpenClipboard(WindowHandle owner) override { return SimClipboard::OpenClipboard(owner); }
  bool EmptyClipboard() override { return SimClipboard::EmptyClipboard(); }
  bool SetClipboardText(ByteText bytes) override { return SimClipboard::SetClipboardText(bytes); }
  bool CloseClipboard() override { return SimClipboard::CloseClipboard(); }

 private:
  // The program's own process has ended: the system frees what every
  // service held for it (handles, hooks, hotkeys, timers, windows, icon).
  void EndProgram();
};

}  // namespace tamblo
