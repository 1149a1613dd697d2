/*
 * Runs the program's one hidden host window, its tray icon and its message loops, and wraps the
 * desktop calls the core needs. Messages go from a loop through DispatchOne to HostWindowProc,
 * which finds the object through g_platform and asks HandleMessage; hotkeys, timers, tray clicks
 * and menu choices then reach the core through Events(). CreateHostWindow has to come before the
 * tray and timer methods, which depend on window_. The loops share terminated_, so an end seen by
 * one ends the others. Most other methods convert handles and strings, call the system function of
 * the same name and turn failure into false or 0.
 */
#include "platform/win32/win32_platform.h"

#include <windows.h>
#include <shellapi.h>
#include <tlhelp32.h>
#include <mmsystem.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "platform/win32/resource_ids.h"

namespace tamblo {

namespace {

// Messages from WM_APP (0x8000) up are free for the application, so 0x8001 meets no system
// message.
constexpr UINT kTrayCallback = WM_APP + 1;
// The shell knows the icon by window and this number together, so add, modify and delete must all
// send the same one.
constexpr UINT kTrayId = 1;
constexpr UINT_PTR kAnimationTimer = 0x7A11;  // apart from the host's own timers
constexpr char kWindowClass[] = "TF_ex";

// Two overloads, because window_ is kept as a void pointer while the interface passes WindowHandle
// values.
HWND Hwnd(void* p) { return static_cast<HWND>(p); }
HWND Hwnd(WindowHandle h) { return reinterpret_cast<HWND>(h); }

// The window procedure is a plain function, so it reaches the object through this pointer. There
// is one slot: a second Win32Platform would take the messages over from the first.
Win32Platform* g_platform = nullptr;

// HandleMessage returns true when it has dealt with a message, and its result is the answer; on
// false the default procedure answers. A handler that throws counts as handled, with the answer 0.
LRESULT CALLBACK HostWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (g_platform) {
    intptr_t result = 0;
    // No exception may cross the window procedure.
    try {
      if (g_platform->HandleMessage(message, wParam, lParam, result)) return result;
    } catch (...) {
      return 0;
    }
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

Win32Platform::Win32Platform(void* instance) : instance_(instance) { g_platform = this; }

// The window goes first, while g_platform is still set, so messages sent during its destruction
// still pass through HandleMessage. The pointer is cleared only if no later object has replaced
// it.
Win32Platform::~Win32Platform() {
  DestroyHostWindow();
  if (g_platform == this) g_platform = nullptr;
}

// Call this once per process: the window class stays registered after DestroyHostWindow, and
// registering the same name again fails. False means that the class or the window could not be
// made; a missing icon does not stop it.
bool Win32Platform::CreateHostWindow() {
  HINSTANCE inst = static_cast<HINSTANCE>(instance_);
  // The slot order must follow the values of Icon, because TrayNotify indexes icons_ with icon_.
  // These images are loaded without LR_SHARED and so belong to this object, which destroys them;
  // the LoadIconA icon below is shared and must not be destroyed.
  icons_[0] = LoadImageA(inst, MAKEINTRESOURCEA(IDI_APPLICATION_ICON), IMAGE_ICON, 16, 16, 0);
  icons_[1] = LoadImageA(inst, MAKEINTRESOURCEA(IDI_FRAME_1), IMAGE_ICON, 16, 16, 0);
  icons_[2] = LoadImageA(inst, MAKEINTRESOURCEA(IDI_FRAME_2), IMAGE_ICON, 16, 16, 0);
  WNDCLASSA wc = {};
  wc.lpfnWndProc = HostWindowProc;
  wc.hInstance = inst;
  wc.hIcon = LoadIconA(inst, MAKEINTRESOURCEA(IDI_APPLICATION_ICON));
  wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  // A system colour stands in for a brush as its index plus one, which keeps colour 0 apart from a
  // null brush.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kWindowClass;
  if (!RegisterClassA(&wc)) return false;
  // A normal top-level window that stays hidden unless start-up fails.
  window_ = CreateWindowExA(0, kWindowClass, "F_ex", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 320, 200,
                            nullptr, nullptr, inst, nullptr);
  // The number is assigned at run time and is 0 on failure, which HandleMessage tests for.
  taskbarCreatedMessage_ = RegisterWindowMessageA("TaskbarCreated");
  return window_ != nullptr;
}

// Does nothing the second time, since window_ is null by then. The tray icon is deleted first
// because the shell identifies it by this window's handle, and the images go last, once neither
// the window nor the tray needs them.
void Win32Platform::DestroyHostWindow() {
  if (!window_) return;
  if (trayAdded_) TrayNotify(NIM_DELETE);
  trayAdded_ = false;
  DestroyWindow(Hwnd(window_));
  window_ = nullptr;
  for (void*& icon : icons_) {
    if (icon) DestroyIcon(static_cast<HICON>(icon));
    icon = nullptr;
  }
}

// Shared by all three loops. TranslateMessage has to run first, as it posts the character messages
// that belong to key presses. The void pointer keeps MSG out of the signature.
void Win32Platform::DispatchOne(void* msgPtr) {
  MSG* msg = static_cast<MSG*>(msgPtr);
  TranslateMessage(msg);
  DispatchMessageA(msg);
}

// Ends on a quit message (0), on an error (-1), or when a handler has set terminated_, which is
// tested after each message. GetMessageA blocks, so setting the flag alone does not wake an idle
// loop.
void Win32Platform::RunMessageLoop() {
  MSG msg;
  while (!terminated_) {
    BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    if (got == 0 || got == -1) {
      terminated_ = true;
      break;
    }
    DispatchOne(&msg);
  }
}

// Handles what is waiting and returns without blocking, so long work can keep the window alive.
void Win32Platform::PumpMessages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // PM_REMOVE has already taken the quit message off the queue, so no later GetMessageA will see
    // it. The flag carries the news to RunMessageLoop and RunModalLoop instead.
    if (msg.message == WM_QUIT) {
      terminated_ = true;
      return;
    }
    DispatchOne(&msg);
  }
}

// Returns true when the message is finished with and false to let the default procedure have it.
// Events() may be null; the message is then still consumed, but nobody is told. The handled cases
// leave result at 0.
bool Win32Platform::HandleMessage(unsigned message, uintptr_t wParam, intptr_t lParam, intptr_t& result) {
  DesktopEvents* events = Events();
  result = 0;
  switch (message) {
    case WM_HOTKEY:
      if (events) events->OnHotkey(static_cast<int32_t>(wParam));
      return true;
    case WM_TIMER:
      // The animation and the core's timers share one range of ids. 0x7A11 is 31249, so a timer
      // that the core sets under that id would turn the icon and never reach OnTimer.
      if (wParam == kAnimationTimer) {
        // Frame1 gives Frame2 and anything else gives Frame1, so a tick after the application icon
        // starts the cycle again.
        SetTrayIcon(icon_ == Icon::Frame1 ? Icon::Frame2 : Icon::Frame1);
      } else if (events) {
        events->OnTimer(static_cast<int>(wParam));
      }
      return true;
    case kTrayCallback:
      // The notification area sends these from another process. A click
      // handled inside that send runs the information dialog's modal loop
      // there: the shell waits for our reply all that time, and under Wine
      // the application's loop, back in its GetMessageA, no longer sees the
      // quit posted from inside the dialog, so 退出Tamblo leaves the program
      // running. Posted to ourselves, the click is handled from our loop.
      if (InSendMessage()) {
        ::PostMessageA(Hwnd(window_), kTrayCallback, wParam, lParam);
        return true;
      }
      switch (static_cast<UINT>(lParam)) {
        case WM_LBUTTONDOWN: leftPressed_ = true; break;
        case WM_LBUTTONUP:
          // A click needs both the press and the release on the icon. The flag is cleared before
          // OnTrayClick, since that call may run a modal loop in which more tray messages arrive.
          if (leftPressed_ && events) {
            leftPressed_ = false;
            events->OnTrayClick();
          }
          leftPressed_ = false;
          break;
        case WM_RBUTTONUP: ShowPopupMenu(); break;
        default: break;
      }
      return true;
    case WM_CLOSE:
      // Consumed here so that the default procedure does not destroy the window; the core decides
      // what closing means.
      if (events) events->OnCloseRequest();
      return true;
    default:
      // A number known only at run time cannot be a case label. The test against 0 keeps a failed
      // registration from claiming WM_NULL, which ShowPopupMenu posts.
      if (taskbarCreatedMessage_ != 0 && message == taskbarCreatedMessage_) {
        // Explorer restarted: put the icon back.
        if (trayAdded_ && trayVisible_) TrayNotify(NIM_ADD);
        return true;
      }
      return false;
  }
}

// Builds the menu afresh for each click and waits until it closes; the choice goes to OnMenuItem.
void Win32Platform::ShowPopupMenu() {
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  AppendMenuA(menu, MF_STRING, kMenuItemInfo, "相关信息");
  AppendMenuA(menu, MF_STRING, kMenuItemQuit, "退出Tamblo");
  POINT at;
  ::GetCursorPos(&at);
  // The window must be in the foreground for the menu to close on a click elsewhere.
  SetForegroundWindow(Hwnd(window_));
  // TPM_RETURNCMD makes the chosen id the return value and TPM_NONOTIFY keeps menu messages from
  // the window. 0 means nothing was chosen, so menu item ids must not be 0. The empty message
  // posted afterwards is the customary way to let the menu close properly.
  int item =
      TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, at.x, at.y, 0, Hwnd(window_), nullptr);
  ::PostMessageA(Hwnd(window_), WM_NULL, 0, 0);
  // The menu is freed before the choice is reported, because the handler may open a dialog or end
  // the program.
  DestroyMenu(menu);
  if (item != 0 && Events()) Events()->OnMenuItem(item);
}

// ---- clock ----

uint32_t Win32Platform::GetTickCount() { return ::GetTickCount(); }
void Win32Platform::Sleep(uint32_t ms) { ::Sleep(ms); }
bool Win32Platform::QueryPerformanceCounter(int64_t& count) {
  LARGE_INTEGER li;
  // On failure count keeps its old value, so the caller must look at the return value.
  if (!::QueryPerformanceCounter(&li)) return false;
  count = li.QuadPart;
  return true;
}

// ---- application ----

std::string Win32Platform::ExecutablePath() {
  char path[MAX_PATH + 1];
  // n is the length without the terminator, or 0 on failure, which gives an empty string.
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  return std::string(path, n);
}

WindowHandle Win32Platform::HostWindow() { return reinterpret_cast<WindowHandle>(window_); }

void Win32Platform::RestoreApplication() {
  // Acts on a minimized window only, so a hidden one is not brought up by this.
  if (window_ && IsIconic(Hwnd(window_))) ::ShowWindow(Hwnd(window_), SW_RESTORE);
}

void Win32Platform::SetShowMainForm(bool show) {
  if (window_) ::ShowWindow(Hwnd(window_), show ? SW_SHOW : SW_HIDE);
}

void Win32Platform::ShowHostWindow() {
  if (!window_) return;
  ::ShowWindow(Hwnd(window_), SW_SHOW);
  // Paints at once, so the window has its contents even before a message loop runs again.
  UpdateWindow(Hwnd(window_));
}

void Win32Platform::ShowErrorMessage(ByteText text) {
  // The system call wants a terminated string, while ByteText carries a length, hence the copy
  // here and in the methods below. A zero byte inside the text would end it early.
  std::string message(text);
  ::MessageBoxA(Hwnd(window_), message.c_str(), "tamblo", MB_OK | MB_ICONERROR);
}

// Both steps count: the flag stops any loop at its next test, and the quit message wakes one that
// is blocked in GetMessageA.
void Win32Platform::CloseMainForm() {
  terminated_ = true;
  PostQuitMessage(0);
}

void Win32Platform::SetTimer(int id, uint32_t intervalMs) {
  // Setting an id that is already running restarts that timer with the new interval. The null
  // callback makes ticks arrive as WM_TIMER, which HandleMessage passes to OnTimer.
  if (window_) ::SetTimer(Hwnd(window_), static_cast<UINT_PTR>(id), intervalMs, nullptr);
}

void Win32Platform::KillTimer(int id) {
  if (window_) ::KillTimer(Hwnd(window_), static_cast<UINT_PTR>(id));
}

// ---- hotkeys ----

bool Win32Platform::RegisterHotKey(WindowHandle window, int32_t id, uint32_t modifiers, uint32_t vk) {
  // The press arrives as WM_HOTKEY with this id in wParam, so OnHotkey hears of it when the host
  // window is the one registered.
  return ::RegisterHotKey(Hwnd(window), id, modifiers, vk) != 0;
}

bool Win32Platform::UnregisterHotKey(WindowHandle window, int32_t id) {
  return ::UnregisterHotKey(Hwnd(window), id) != 0;
}

// ---- tray ----

bool Win32Platform::TrayNotify(unsigned long message) {
  // Fills the whole record from icon_ and hint_ each time, whatever the message. An icon added
  // again therefore shows the current picture and hint, including changes made while it was
  // hidden.
  NOTIFYICONDATAA data = {};
  data.cbSize = sizeof data;
  data.hWnd = Hwnd(window_);
  data.uID = kTrayId;
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data.uCallbackMessage = kTrayCallback;
  data.hIcon = static_cast<HICON>(icons_[static_cast<int>(icon_)]);
  // The notification area holds at most 127 bytes of the hint.
  size_t n = hint_.size() < sizeof data.szTip - 1 ? hint_.size() : sizeof data.szTip - 1;
  // A hint of 200 bytes gives n = 127, and the zero goes into the last byte, szTip[127]. A hint of
  // 5 bytes puts it at szTip[5].
  memcpy(data.szTip, hint_.data(), n);
  data.szTip[n] = '\0';
  if (!Shell_NotifyIconA(message, &data)) return false;
  // Records the hint as the shell received it, after the cut. A failed call or a delete leaves the
  // earlier value.
  if (message != NIM_DELETE) shownHint_.assign(data.szTip, n);
  return true;
}

bool Win32Platform::TrayCreate() {
  if (!window_) return false;
  // Both flags follow the shell's answer, so after a refusal the later icon and hint changes are
  // stored without being sent.
  trayAdded_ = TrayNotify(NIM_ADD);
  trayVisible_ = trayAdded_;
  return trayAdded_;
}

// The choice is stored in any case, but the shell hears of it only while the icon is showing.
// Otherwise the next NIM_ADD carries it.
void Win32Platform::SetTrayIcon(Icon icon) {
  icon_ = icon;
  if (trayAdded_ && trayVisible_ && !trayRemoved_) TrayNotify(NIM_MODIFY);
}

// Asking for the present state changes nothing, so a running animation is not restarted. Switching
// off leaves the frame last shown; TraySetApplicationIcon puts the plain icon back.
void Win32Platform::TraySetAnimate(bool on) {
  if (on == animate_) return;
  animate_ = on;
  if (!window_) return;
  if (on) {
    // The first frame shows at once rather than after one interval. With 500 ms, Frame1 appears at
    // 0, Frame2 at 500 and Frame1 again at 1000.
    SetTrayIcon(Icon::Frame1);
    ::SetTimer(Hwnd(window_), kAnimationTimer, animateInterval_, nullptr);
  } else {
    ::KillTimer(Hwnd(window_), kAnimationTimer);
  }
}

void Win32Platform::TraySetAnimateInterval(uint32_t ms) {
  animateInterval_ = ms;
  // The same timer id replaces the running timer, so the new interval counts from now.
  if (animate_ && window_) ::SetTimer(Hwnd(window_), kAnimationTimer, ms, nullptr);
}

void Win32Platform::TraySetHint(ByteText hint) {
  hint_.assign(hint.data(), hint.size());
  if (trayAdded_ && trayVisible_ && !trayRemoved_) TrayNotify(NIM_MODIFY);
}

void Win32Platform::TraySetApplicationIcon() { SetTrayIcon(Icon::Application); }

bool Win32Platform::TraySetVisible(bool visible) {
  // After TrayRemove there is nothing left to show, and that counts as success, as does a state
  // already reached.
  if (trayRemoved_ || visible == trayVisible_) return true;
  // Hidden, the icon does not animate; shown again, it animates as before.
  if (visible) {
    // The flags change only once the shell has accepted the icon. Setting trayAdded_ as well lets
    // this bring up an icon that TrayCreate failed to add.
    if (!TrayNotify(NIM_ADD)) return false;
    trayAdded_ = true;
    trayVisible_ = true;
    if (animate_) ::SetTimer(Hwnd(window_), kAnimationTimer, animateInterval_, nullptr);
  } else {
    if (animate_) ::KillTimer(Hwnd(window_), kAnimationTimer);
    if (!TrayNotify(NIM_DELETE)) return false;
    // trayAdded_ stays set while the icon is hidden; the other methods therefore test both flags
    // to learn whether it is showing.
    trayVisible_ = false;
  }
  return true;
}

// Sends a modify, so the icon must be in the notification area or the call returns false. Icon and
// hint go along again because the flags mark them as valid.
bool Win32Platform::TrayShowBalloon(ByteText title, ByteText text, uint32_t timeoutMs, uint32_t infoFlags) {
  NOTIFYICONDATAA data = {};
  data.cbSize = sizeof data;
  data.hWnd = Hwnd(window_);
  data.uID = kTrayId;
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_INFO;
  data.uCallbackMessage = kTrayCallback;
  data.hIcon = static_cast<HICON>(icons_[static_cast<int>(icon_)]);
  size_t n = std::min(hint_.size(), sizeof data.szTip - 1);
  memcpy(data.szTip, hint_.data(), n);
  // Text and title are cut to their fields less one byte, and the zeroed record supplies the
  // terminators. With szInfo at 256 bytes, a text of 300 bytes keeps 255.
  n = std::min(text.size(), sizeof data.szInfo - 1);
  memcpy(data.szInfo, text.data(), n);
  n = std::min(title.size(), sizeof data.szInfoTitle - 1);
  memcpy(data.szInfoTitle, title.data(), n);
  data.uTimeout = timeoutMs;
  data.dwInfoFlags = infoFlags;
  return Shell_NotifyIconA(NIM_MODIFY, &data) != FALSE;
}

// Final, unlike hiding: trayRemoved_ makes later icon, hint and visibility changes stay away from
// the shell. Clearing trayAdded_ keeps DestroyHostWindow from deleting the icon a second time.
void Win32Platform::TrayRemove() {
  if (trayRemoved_) return;
  if (window_) ::KillTimer(Hwnd(window_), kAnimationTimer);
  if (trayAdded_ && trayVisible_) TrayNotify(NIM_DELETE);
  trayRemoved_ = true;
  trayAdded_ = false;
}

// ---- message boxes ----

int Win32Platform::MessageBoxA(WindowHandle owner, ByteText text, ByteText caption, uint32_t type) {
  std::string t(text), c(caption);
  return ::MessageBoxA(Hwnd(owner), t.c_str(), c.c_str(), type);
}

// ---- input ----

void Win32Platform::keybd_event(uint8_t vk, uint8_t scan, uint32_t flags, uintptr_t extraInfo) {
  ::keybd_event(vk, scan, flags, extraInfo);
}

// Negative distances and wheel steps keep their bits in the unsigned parameters: -10 travels as
// 0xFFFFFFF6 and is read as -10 again.
void Win32Platform::mouse_event(uint32_t flags, int32_t dx, int32_t dy, int32_t data, uintptr_t extraInfo) {
  ::mouse_event(flags, static_cast<DWORD>(dx), static_cast<DWORD>(dy), static_cast<DWORD>(data), extraInfo);
}

uint32_t Win32Platform::MapVirtualKeyA(uint32_t code, uint32_t mapType) { return ::MapVirtualKeyA(code, mapType); }

bool Win32Platform::SetCursorPos(int32_t x, int32_t y) { return ::SetCursorPos(x, y) != 0; }

bool Win32Platform::GetCursorPos(ScreenPoint& point) {
  POINT p;
  // A failed call leaves point as it was.
  if (!::GetCursorPos(&p)) return false;
  point.x = p.x;
  point.y = p.y;
  return true;
}

// ---- windows ----

WindowHandle Win32Platform::FindWindowA(ByteText title) {
  std::string t(title);
  // The null class name matches windows of any class, so the title alone decides. 0 means no
  // match.
  return reinterpret_cast<WindowHandle>(::FindWindowA(nullptr, t.c_str()));
}

bool Win32Platform::GetWindowRect(WindowHandle window, ScreenRect& rect) {
  RECT r;
  if (!::GetWindowRect(Hwnd(window), &r)) return false;
  rect = {r.left, r.top, r.right, r.bottom};
  return true;
}

// ---- clipboard ----

bool Win32Platform::OpenClipboard(WindowHandle owner) { return ::OpenClipboard(Hwnd(owner)) != 0; }
bool Win32Platform::EmptyClipboard() { return ::EmptyClipboard() != 0; }

// The clipboard must be open, and emptied by this program, before the call. The text goes in as
// CF_TEXT with a zero after it, so 5 bytes take a block of 6, and readers stop at the first zero
// byte.
bool Win32Platform::SetClipboardText(ByteText bytes) {
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, bytes.size() + 1);
  if (!memory) return false;
  char* p = static_cast<char*>(GlobalLock(memory));
  if (!p) {
    GlobalFree(memory);
    return false;
  }
  memcpy(p, bytes.data(), bytes.size());
  p[bytes.size()] = '\0';
  GlobalUnlock(memory);
  // On success the system owns the block and it must not be freed here. On failure it is still
  // ours, hence the GlobalFree.
  if (!SetClipboardData(CF_TEXT, memory)) {
    GlobalFree(memory);
    return false;
  }
  return true;
}

bool Win32Platform::CloseClipboard() { return ::CloseClipboard() != 0; }

// ---- system ----

bool Win32Platform::IsNtFamily() { return (GetVersion() & 0x80000000u) == 0; }

// Signed parameters let the caller pass -1 for both limits; as SIZE_T that is the largest value,
// by which Windows is asked to trim the working set.
bool Win32Platform::SetProcessWorkingSetSize(intptr_t minimum, intptr_t maximum) {
  return ::SetProcessWorkingSetSize(GetCurrentProcess(), static_cast<SIZE_T>(minimum), static_cast<SIZE_T>(maximum)) !=
         0;
}

// ---- windows ----

bool Win32Platform::ShowWindow(WindowHandle window, int command) { return ::ShowWindow(Hwnd(window), command) != 0; }

bool Win32Platform::PostMessageA(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  return ::PostMessageA(Hwnd(window), message, wParam, lParam) != 0;
}

WindowHandle Win32Platform::GetWindow(WindowHandle window, uint32_t command) {
  return reinterpret_cast<WindowHandle>(::GetWindow(Hwnd(window), command));
}

WindowHandle Win32Platform::FindWindowExA(ByteText title) {
  std::string t(title);
  return reinterpret_cast<WindowHandle>(::FindWindowExA(nullptr, nullptr, nullptr, t.c_str()));
}

intptr_t Win32Platform::SendMessageA(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  // Waits until the receiving window has answered, unlike PostMessageA, so a window that hangs
  // holds the caller up.
  return ::SendMessageA(Hwnd(window), message, wParam, lParam);
}

bool Win32Platform::SetWindowPos(WindowHandle window, intptr_t insertAfter, int32_t x, int32_t y, int32_t cx,
                                 int32_t cy, uint32_t flags) {
  // insertAfter may be a window or one of the special values, such as -1 for HWND_TOPMOST, which
  // is why it comes as a signed number.
  return ::SetWindowPos(Hwnd(window), reinterpret_cast<HWND>(insertAfter), x, y, cx, cy, flags) != 0;
}

int Win32Platform::GetWindowTextA(WindowHandle window, std::string& text, int maxCount) {
  char buffer[1024];
  // Limits the count to the local buffer. A request for 5000 becomes 1024, which yields at most
  // 1023 bytes of title, as the terminator counts too.
  if (maxCount > static_cast<int>(sizeof buffer)) maxCount = sizeof buffer;
  int n = ::GetWindowTextA(Hwnd(window), buffer, maxCount);
  text.assign(buffer, n > 0 ? static_cast<size_t>(n) : 0);
  return n;
}

// ---- processes ----

HandleValue Win32Platform::CreateToolhelp32Snapshot(uint32_t flags, uint32_t processId) {
  HANDLE h = ::CreateToolhelp32Snapshot(flags, processId);
  // This call reports failure as INVALID_HANDLE_VALUE (-1), not null. Turning it into 0 gives
  // callers the same test as for OpenProcess.
  return h == INVALID_HANDLE_VALUE ? 0 : reinterpret_cast<HandleValue>(h);
}

namespace {

// Shared by both steps of the walk. The record comes by reference, so it is read here after the
// system call has filled it. At the end of the list entry keeps its previous contents.
bool TakeEntry(BOOL ok, const PROCESSENTRY32& raw, ProcessEntry& entry) {
  if (!ok) return false;
  entry.th32ProcessID = raw.th32ProcessID;
  entry.szExeFile.assign(raw.szExeFile, strnlen(raw.szExeFile, sizeof raw.szExeFile));
  return true;
}

// One record reused for the whole walk, as the walk expects.
PROCESSENTRY32 g_processEntry;

}  // namespace

bool Win32Platform::Process32First(HandleValue snapshot, ProcessEntry& entry) {
  // The system refuses a record whose dwSize is not set, so this comes before the call.
  // Process32Next relies on the size left here and must follow a Process32First.
  g_processEntry = {};
  g_processEntry.dwSize = sizeof(PROCESSENTRY32);  // 296 for the ANSI record
  return TakeEntry(::Process32First(reinterpret_cast<HANDLE>(snapshot), &g_processEntry), g_processEntry, entry);
}

bool Win32Platform::Process32Next(HandleValue snapshot, ProcessEntry& entry) {
  return TakeEntry(::Process32Next(reinterpret_cast<HANDLE>(snapshot), &g_processEntry), g_processEntry, entry);
}

HandleValue Win32Platform::OpenProcess(uint32_t access, bool inherit, uint32_t processId) {
  // 0 when access is refused or the process is gone; otherwise the caller owes a CloseHandle.
  return reinterpret_cast<HandleValue>(::OpenProcess(access, inherit ? TRUE : FALSE, processId));
}

bool Win32Platform::TerminateProcess(HandleValue process, uint32_t exitCode) {
  return ::TerminateProcess(reinterpret_cast<HANDLE>(process), exitCode) != 0;
}

bool Win32Platform::CloseHandle(HandleValue handle) { return ::CloseHandle(reinterpret_cast<HANDLE>(handle)) != 0; }

// ---- screen ----

HandleValue Win32Platform::GetDC(WindowHandle window) { return reinterpret_cast<HandleValue>(::GetDC(Hwnd(window))); }

int Win32Platform::ReleaseDC(WindowHandle window, HandleValue dc) {
  return ::ReleaseDC(Hwnd(window), reinterpret_cast<HDC>(dc));
}

uint32_t Win32Platform::GetPixel(HandleValue dc, int32_t x, int32_t y) {
  return ::GetPixel(reinterpret_cast<HDC>(dc), x, y);
}

// Covers every monitor, so left and top may be negative. With a 1920-wide monitor to the left of
// an equal primary one, left is -1920, the width 3840 and right 1920. Right and bottom lie just
// outside the area.
ScreenRect Win32Platform::ScreenBounds() {
  const int left = GetSystemMetrics(SM_XVIRTUALSCREEN), top = GetSystemMetrics(SM_YVIRTUALSCREEN);
  return {left, top, left + GetSystemMetrics(SM_CXVIRTUALSCREEN), top + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

// Reads a whole rectangle in one copy, giving what GetPixel would: a COLORREF for a point on the
// screen and CLR_INVALID for one outside. pixels must have room for width times height values,
// stored row by row from the top. When false is returned, nothing has been written there.
bool Win32Platform::CaptureScreen(HandleValue dc, int32_t left, int32_t top, int32_t width, int32_t height,
                                  uint32_t* pixels) {
  // An empty area is a success with nothing to write, and no bitmap is created for it.
  if (width <= 0 || height <= 0) return true;
  HDC screen = reinterpret_cast<HDC>(dc);
  HDC memory = CreateCompatibleDC(screen);
  if (!memory) return false;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down rows
  info.bmiHeader.biPlanes = 1;
  // At 32 bits a row is exactly width times 4 bytes without padding, so row times width finds its
  // start below.
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool ok = false;
  if (bitmap && bits) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    // CAPTUREBLT takes in layered windows too, which a plain SRCCOPY may leave out.
    ok = BitBlt(memory, 0, 0, width, height, screen, left, top, SRCCOPY | CAPTUREBLT) != 0;
    // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(memory, old);
    if (ok) {
      const ScreenRect bounds = ScreenBounds();
      const auto* src = static_cast<const uint32_t*>(bits);
      // Columns [colStart, colEnd) lie on the screen; the rest read as unreadable.
      const int64_t colStart = std::clamp<int64_t>(int64_t{bounds.left} - left, 0, width);
      // With the screen spanning 0 to 1920, left = -10 and width = 100 give colStart 10 and colEnd
      // 100; left = 1900 gives 0 and 20. An area wholly to one side gives an empty range. The
      // 64-bit sums cannot overflow near the ends of the 32-bit range.
      const int64_t colEnd = std::clamp<int64_t>(int64_t{bounds.right} - left, colStart, width);
      for (int32_t row = 0; row < height; ++row) {
        const int64_t y = int64_t{top} + row;
        const uint32_t* in = src + static_cast<size_t>(row) * static_cast<size_t>(width);
        uint32_t* out = pixels + static_cast<size_t>(row) * static_cast<size_t>(width);
        // The bottom edge is excluded, just as colEnd is for columns.
        const bool rowOnScreen = y >= bounds.top && y < bounds.bottom;
        for (int64_t col = 0; col < width; ++col) {
          if (!rowOnScreen || col < colStart || col >= colEnd) {
            out[col] = CLR_INVALID;
            continue;
          }
          // DIB pixels are 0x00RRGGBB; COLORREF is 0x00BBGGRR.
          const uint32_t v = in[col];
          // 0x00112233 becomes 0x00332211. The top byte is dropped, so a real pixel can never
          // equal CLR_INVALID, which is 0xFFFFFFFF.
          out[col] = ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
        }
      }
    }
  }
  if (bitmap) DeleteObject(bitmap);
  DeleteDC(memory);
  return ok;
}

// ---- hooks ----

namespace {

// The real low-level hook procedure is given neither user data nor its own
// hook handle, so it cannot find the procedure and context it stands for.
// Each installed hook therefore takes a slot of its own, installed with a
// procedure of its own that knows its slot; UnhookWindowsHookEx finds the
// slot by its HHOOK and frees it. This table is the one place that state
// lives, and static storage is the only way a system callback without user
// data can reach it. A key trigger's wait holds one hook, and waits nest
// only through the nested runs of a start hotkey (64 deep at most), so 66
// slots are never all taken; a hook beyond them is refused with 0, as
// SetWindowsHookEx refuses one.
struct HookSlot {
  HHOOK hook;
  // Non-null means the slot is taken; the search in SetWindowsHookExA looks at this field and not
  // at hook.
  LowLevelHookProc proc;
  // Handed back to proc unchanged at every call, so it must stay valid until the hook is removed.
  void* context;
};
constexpr size_t kHookSlots = 66;
HookSlot g_hookSlots[kHookSlots];

// Gives the event to the slot's own procedure, whose return value decides whether it goes further.
// If the slot is empty or the procedure throws, the event passes to the next hook, so a failing
// handler does not swallow keys.
LRESULT CallSlot(size_t index, int code, WPARAM wParam, LPARAM lParam) {
  const HookSlot& slot = g_hookSlots[index];
  // No exception may cross the hook.
  try {
    if (slot.proc) return slot.proc(slot.context, code, wParam, lParam);
  } catch (...) {
  }
  return ::CallNextHookEx(slot.hook, code, wParam, lParam);
}

// Each N makes a separate function with its own address, and that address is what tells one hook's
// calls from another's.
template <size_t N>
LRESULT CALLBACK SlotHookProc(int code, WPARAM wParam, LPARAM lParam) {
  return CallSlot(N, code, wParam, lParam);
}

// Expands the sequence 0, 1, 2 and so on into SlotHookProc<0>, SlotHookProc<1>, SlotHookProc<2>,
// so entry i always serves slot i. The table's length follows kHookSlots.
template <size_t... N>
constexpr std::array<HOOKPROC, sizeof...(N)> SlotHookProcs(std::index_sequence<N...>) {
  return {SlotHookProc<N>...};
}
constexpr std::array<HOOKPROC, kHookSlots> kSlotHookProcs = SlotHookProcs(std::make_index_sequence<kHookSlots>());

}  // namespace

HandleValue Win32Platform::SetWindowsHookExA(int idHook, LowLevelHookProc proc, void* context, HandleValue module,
                                             uint32_t threadId) {
  // A null procedure would leave the slot looking free while a hook was using it.
  if (!proc) return 0;
  for (size_t i = 0; i < kHookSlots; ++i) {
    HookSlot& slot = g_hookSlots[i];
    if (slot.proc) continue;
    // Filled before the hook exists: the system may call it at once.
    slot = {nullptr, proc, context};
    // Low-level hooks are called in the installing thread while it fetches messages, so that
    // thread must keep a message loop going.
    slot.hook = ::SetWindowsHookExA(idHook, kSlotHookProcs[i], reinterpret_cast<HINSTANCE>(module), threadId);
    // A refused hook gives its slot back, and the line below then returns 0.
    if (!slot.hook) slot = {};
    return reinterpret_cast<HandleValue>(slot.hook);
  }
  return 0;
}

intptr_t Win32Platform::CallNextHookEx(HandleValue hook, int code, uintptr_t wParam, intptr_t lParam) {
  return ::CallNextHookEx(reinterpret_cast<HHOOK>(hook), code, wParam, lParam);
}

bool Win32Platform::UnhookWindowsHookEx(HandleValue hook) {
  // The system's hook goes first. Clearing the slot earlier would let an event arrive for a
  // procedure already forgotten.
  const bool ok = ::UnhookWindowsHookEx(reinterpret_cast<HHOOK>(hook)) != 0;
  for (HookSlot& slot : g_hookSlots) {
    // Only a successful removal frees the slot; after a failure the hook may still be live and
    // needs its procedure.
    if (ok && reinterpret_cast<HandleValue>(slot.hook) == hook) slot = {};
  }
  return ok;
}

HandleValue Win32Platform::ModuleHandle() { return reinterpret_cast<HandleValue>(::GetModuleHandleA(nullptr)); }

// ---- time, files, beep ----

void Win32Platform::GetLocalTime(LocalTime& time) {
  SYSTEMTIME st;
  ::GetLocalTime(&st);
  // Filled by position: LocalTime must keep this order, with the day of the week before the day of
  // the month.
  time = {st.wYear, st.wMonth, st.wDayOfWeek, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds};
}

std::string Win32Platform::TimeSeparator() {
  char buffer[8] = {};
  // The returned length counts the terminator: 0 is a failure, 1 an empty separator and 2 a single
  // character such as a colon. The first two fall back to the colon.
  if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_STIME, buffer, sizeof buffer) <= 1) return ":";
  return buffer;
}

uint32_t Win32Platform::GetFileAttributesA(ByteText path) {
  std::string p(path);
  // A missing or unreadable path gives INVALID_FILE_ATTRIBUTES, which has every bit set; test for
  // it before looking at single bits.
  return ::GetFileAttributesA(p.c_str());
}

bool Win32Platform::Beep(uint32_t frequency, uint32_t duration) { return ::Beep(frequency, duration) != 0; }

// ---- message boxes and binding ----

WindowHandle Win32Platform::GetActiveWindow() { return reinterpret_cast<WindowHandle>(::GetActiveWindow()); }

WindowHandle Win32Platform::GetLastActivePopup(WindowHandle window) {
  return reinterpret_cast<WindowHandle>(::GetLastActivePopup(Hwnd(window)));
}

void Win32Platform::ShowMessage(ByteText text) {
  std::string t(text);
  // The application title: the executable's name without its extension.
  std::string title = ExecutablePath();
  // Without a separator find_last_of gives npos, and adding 1 wraps to 0, which keeps the whole
  // name. Cutting at the last dot turns run.v2.exe into run.v2.
  title = title.substr(title.find_last_of("\\/:") + 1);
  if (size_t dot = title.rfind('.'); dot != std::string::npos) title.resize(dot);
  ::MessageBoxA(Hwnd(window_), t.c_str(), title.c_str(), MB_OK);
}

HandleValue Win32Platform::LoadLibraryA(ByteText name) {
  std::string n(name);
  return reinterpret_cast<HandleValue>(::LoadLibraryA(n.c_str()));
}

HandleValue Win32Platform::GetModuleHandleA(ByteText name) {
  std::string n(name);
  // Finds a module that is already loaded and takes no reference, whereas LoadLibraryA above loads
  // it if needed and adds one.
  return reinterpret_cast<HandleValue>(::GetModuleHandleA(n.c_str()));
}

uintptr_t Win32Platform::GetProcAddress(HandleValue module, ByteText name) {
  std::string n(name);
  // 0 when the module does not export the name; CallBlockInput accepts that value and returns
  // false.
  return reinterpret_cast<uintptr_t>(::GetProcAddress(reinterpret_cast<HMODULE>(module), n.c_str()));
}

bool Win32Platform::CallBlockInput(uintptr_t proc, int32_t block) {
  using BlockInputFn = BOOL(WINAPI*)(BOOL);
  // The address is called as a WINAPI function with one BOOL, so it must belong to one of that
  // form; any other would upset the stack.
  return proc != 0 && reinterpret_cast<BlockInputFn>(proc)(block) != 0;
}

// ---- shell ----

int Win32Platform::SHFileOperationA(FileOperationRequest& request) {
  // Holds in a 32-bit build, where the shell headers pack this structure without padding: six
  // 4-byte fields, the 2-byte fFlags and one more 4-byte field make 30.
  static_assert(sizeof(SHFILEOPSTRUCTA) == 30, "the packed 32-bit SHFILEOPSTRUCTA");
  SHFILEOPSTRUCTA op;
  memset(&op, 0, sizeof op);
  op.hwnd = Hwnd(request.hwnd);
  op.wFunc = request.wFunc;
  // The shell reads from and to as lists, each path ended by a zero and the list by one more.
  // c_str supplies just the last zero, so the request's strings must already contain the one that
  // ends each path.
  op.pFrom = request.from.c_str();
  op.pTo = request.to.c_str();
  op.fFlags = request.fFlags;
  op.fAnyOperationsAborted = request.fAnyOperationsAborted ? TRUE : FALSE;
  op.hNameMappings = nullptr;
  op.lpszProgressTitle = request.hasProgressTitle ? request.lpszProgressTitle.c_str() : nullptr;
  const int result = ::SHFileOperationA(&op);
  // A cancelled operation is reported here, apart from the result code, so callers need to look at
  // both.
  request.fAnyOperationsAborted = op.fAnyOperationsAborted != FALSE;
  return result;
}

uint32_t Win32Platform::GetLogicalDrives() { return ::GetLogicalDrives(); }

// Returns the system's number unchanged: above 32 is success, and lower values are error codes.
intptr_t Win32Platform::ShellExecuteA(WindowHandle window, ByteText operation, ByteText file, uint32_t showCommand) {
  std::string op(operation), f(file);
  return reinterpret_cast<intptr_t>(
      ::ShellExecuteA(Hwnd(window), op.c_str(), f.c_str(), nullptr, nullptr, static_cast<INT>(showCommand)));
}

// The shell-link identifiers, defined here so that the link does not pull
// the system's table of every GUID (35 KB).
constexpr GUID kClsidShellLink = {0x00021401, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
// The methods below cast the handle to IShellLinkA, so this must name the ANSI interface and not
// the wide one.
constexpr GUID kIidShellLinkA = {0x000214EE, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr GUID kIidPersistFile = {0x0000010B, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// First step in reading a shortcut. QueryPersistFile then gives the file side of the same object,
// PersistFileLoad reads the file, and ShellLinkResolve and ShellLinkGetPath find the target. COM
// must be initialized on this thread beforehand.
int32_t Win32Platform::CoCreateShellLink(HandleValue& shellLink) {
  IShellLinkA* link = nullptr;
  const HRESULT hr =
      CoCreateInstance(kClsidShellLink, nullptr, CLSCTX_INPROC_SERVER, kIidShellLinkA, reinterpret_cast<void**>(&link));
  shellLink = SUCCEEDED(hr) ? reinterpret_cast<HandleValue>(link) : 0;
  return hr;
}

int32_t Win32Platform::QueryPersistFile(HandleValue shellLink, HandleValue& persistFile) {
  IPersistFile* file = nullptr;
  const HRESULT hr =
      reinterpret_cast<IShellLinkA*>(shellLink)->QueryInterface(kIidPersistFile, reinterpret_cast<void**>(&file));
  // A successful query adds a reference of its own, so this handle and shellLink each need a
  // Release.
  persistFile = SUCCEEDED(hr) ? reinterpret_cast<HandleValue>(file) : 0;
  return hr;
}

int32_t Win32Platform::PersistFileLoad(HandleValue persistFile, const std::u16string& path, uint32_t mode) {
  // wchar_t has 16 bits on Windows, so the units are copied one for one and surrogate pairs stay
  // whole.
  std::wstring wide(path.begin(), path.end());
  return reinterpret_cast<IPersistFile*>(persistFile)->Load(wide.c_str(), mode);
}

int32_t Win32Platform::ShellLinkResolve(HandleValue shellLink, WindowHandle owner, uint32_t flags) {
  return reinterpret_cast<IShellLinkA*>(shellLink)->Resolve(Hwnd(owner), flags);
}

// bufferSize must be positive. path receives the whole buffer, zeros included: with 260 it is 260
// bytes long whatever the target's length, and the text ends at the first zero.
int32_t Win32Platform::ShellLinkGetPath(HandleValue shellLink, std::string& path, int bufferSize, uint32_t flags) {
  std::string buffer(static_cast<size_t>(bufferSize), '\0');
  WIN32_FIND_DATAA data;
  const HRESULT hr = reinterpret_cast<IShellLinkA*>(shellLink)->GetPath(&buffer[0], bufferSize, &data, flags);
  path = buffer;
  return hr;
}

// Serves the link and the persist-file handle alike, because every COM interface starts with
// IUnknown.
uint32_t Win32Platform::Release(HandleValue object) { return reinterpret_cast<IUnknown*>(object)->Release(); }

std::u16string Win32Platform::AnsiToUtf16(ByteText text) {
  // The conversion treats a length of 0 as an error, so empty text is answered here.
  if (text.empty()) return {};
  // The first call only counts the units and the second writes them. Since the length is given, no
  // terminator is counted: abc gives 3.
  const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &wide[0], n);
  return std::u16string(wide.begin(), wide.end());
}

std::string Win32Platform::SystemErrorText(int32_t code) {
  char buffer[512] = {};
  // The message is taken without arguments, so its placeholders must be left alone. Codes without
  // a text give n = 0 and an empty string.
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           static_cast<DWORD>(code), 0, buffer, sizeof buffer, nullptr);
  while (n > 0 && (buffer[n - 1] == '\r' || buffer[n - 1] == '\n' || buffer[n - 1] == ' ')) --n;
  return std::string(buffer, n);
}

// ---- token and exit ----

HandleValue Win32Platform::OpenProcessToken(uint32_t access) {
  HANDLE token = nullptr;
  // Opens this process's own token. The caller closes the handle with CloseHandle.
  if (!::OpenProcessToken(GetCurrentProcess(), access, &token)) return 0;
  return reinterpret_cast<HandleValue>(token);
}

bool Win32Platform::LookupPrivilegeValueA(ByteText name, uint64_t& luid) {
  std::string n(name);
  LUID value;
  if (!::LookupPrivilegeValueA(nullptr, n.c_str(), &value)) return false;
  // Packs the two halves into one number: high 1 and low 2 give 0x100000002. The step through
  // uint32_t keeps a negative high half from spreading its sign. AdjustTokenPrivileges splits the
  // number the same way.
  luid = (static_cast<uint64_t>(static_cast<uint32_t>(value.HighPart)) << 32) | value.LowPart;
  return true;
}

// Changes one privilege and reports its former state, so that the caller can put it back later by
// passing previous as the request.
bool Win32Platform::AdjustTokenPrivileges(HandleValue token, bool disableAll, const TokenPrivilegeRecord& request,
                                          uint32_t bufferLength, TokenPrivilegeRecord& previous,
                                          uint32_t& returnLength) {
  static_assert(sizeof(TOKEN_PRIVILEGES) == 16, "one privilege entry");
  TOKEN_PRIVILEGES in = {}, out = {};
  in.PrivilegeCount = request.PrivilegeCount;
  in.Privileges[0].Luid.LowPart = static_cast<DWORD>(request.Luid);
  in.Privileges[0].Luid.HighPart = static_cast<LONG>(request.Luid >> 32);
  in.Privileges[0].Attributes = request.Attributes;
  DWORD length = 0;
  // bufferLength describes out, so it must not exceed 16 bytes. Success does not prove that the
  // privilege was granted: Windows also returns true when the token lacks it and says so through
  // GetLastError.
  const BOOL ok = ::AdjustTokenPrivileges(reinterpret_cast<HANDLE>(token), disableAll ? TRUE : FALSE, &in, bufferLength,
                                          &out, &length);
  // out starts zeroed, so a count of 0 means that the system reported no change.
  previous.PrivilegeCount = out.PrivilegeCount;
  previous.Luid = (static_cast<uint64_t>(static_cast<uint32_t>(out.Privileges[0].Luid.HighPart)) << 32) |
                  out.Privileges[0].Luid.LowPart;
  previous.Attributes = out.Privileges[0].Attributes;
  returnLength = length;
  return ok != 0;
}

// Shutting down or restarting needs the shutdown privilege enabled first, which the three token
// methods above can do.
bool Win32Platform::ExitWindowsEx(uint32_t flags, uint32_t reason) { return ::ExitWindowsEx(flags, reason) != 0; }

// ---- mixer ----

uint32_t Win32Platform::mixerGetNumDevs() { return ::mixerGetNumDevs(); }

uint32_t Win32Platform::mixerOpen(HandleValue& mixer, uint32_t device, uintptr_t callback, uintptr_t instance,
                                  uint32_t flags) {
  HMIXER h = nullptr;
  const MMRESULT r = ::mixerOpen(&h, device, callback, instance, flags);
  // Stored whatever the result, so the return code must be checked before the handle is used.
  // Win32Mixer has the same bodies for these mixer calls, so a change here probably belongs there
  // too.
  mixer = reinterpret_cast<HandleValue>(h);
  return r;
}

uint32_t Win32Platform::mixerGetLineInfoA(HandleValue mixer, MixerLineRecord& line, uint32_t flags) {
  MIXERLINEA raw;
  static_assert(sizeof raw == 168, "MIXERLINEA");
  memset(&raw, 0, sizeof raw);
  // The caller's size is passed on as it is; it has to agree with the layout asserted above.
  raw.cbStruct = line.cbStruct;
  raw.dwComponentType = line.dwComponentType;
  const MMRESULT r = ::mixerGetLineInfoA(reinterpret_cast<HMIXEROBJ>(mixer), &raw, flags);
  line.dwLineID = raw.dwLineID;
  return r;
}

uint32_t Win32Platform::mixerGetLineControlsA(HandleValue mixer, MixerLineControlsRecord& controls, uint32_t flags) {
  MIXERCONTROLA control;
  static_assert(sizeof control == 148, "MIXERCONTROLA");
  memset(&control, 0, sizeof control);
  MIXERLINECONTROLSA raw;
  static_assert(sizeof raw == 24, "MIXERLINECONTROLSA");
  memset(&raw, 0, sizeof raw);
  raw.cbStruct = controls.cbStruct;
  raw.dwLineID = controls.dwLineID;
  raw.dwControlType = controls.dwControlType;
  raw.cControls = controls.cControls;
  raw.cbmxctrl = controls.cbmxctrl;
  // winmm writes its answer into this single local record, from which only the control's id is
  // kept.
  raw.pamxctrl = &control;
  const MMRESULT r = ::mixerGetLineControlsA(reinterpret_cast<HMIXEROBJ>(mixer), &raw, flags);
  controls.dwControlID = control.dwControlID;
  return r;
}

namespace {

// Both public calls come here and differ only in the system function chosen. A details record
// carries one value, so cbDetails and the channel and item counts must describe a single 32-bit
// number.
MMRESULT ControlDetails(HandleValue mixer, MixerControlDetailsRecord& details, uint32_t flags, bool write) {
  MIXERCONTROLDETAILS_UNSIGNED value = {details.dwValue};
  MIXERCONTROLDETAILS raw;
  static_assert(sizeof raw == 24, "MIXERCONTROLDETAILS");
  memset(&raw, 0, sizeof raw);
  raw.cbStruct = details.cbStruct;
  raw.dwControlID = details.dwControlID;
  raw.cChannels = details.cChannels;
  raw.cMultipleItems = details.cMultipleItems;
  raw.cbDetails = details.cbDetails;
  raw.paDetails = &value;
  const MMRESULT r = write ? ::mixerSetControlDetails(reinterpret_cast<HMIXEROBJ>(mixer), &raw, flags)
                           : ::mixerGetControlDetailsA(reinterpret_cast<HMIXEROBJ>(mixer), &raw, flags);
  // This is how a read reaches the caller; after a write the field normally holds what was sent.
  details.dwValue = value.dwValue;
  return r;
}

}  // namespace

uint32_t Win32Platform::mixerGetControlDetailsA(HandleValue mixer, MixerControlDetailsRecord& details, uint32_t flags) {
  return ControlDetails(mixer, details, flags, false);
}

uint32_t Win32Platform::mixerSetControlDetails(HandleValue mixer, MixerControlDetailsRecord& details, uint32_t flags) {
  return ControlDetails(mixer, details, flags, true);
}

uint32_t Win32Platform::mixerClose(HandleValue mixer) { return ::mixerClose(reinterpret_cast<HMIXER>(mixer)); }

// ---- modal loop ----

void Win32Platform::RunModalLoop(const bool& done, void* dialog) {
  MSG msg;
  // done is a reference and is read again after each message, so a handler run by DispatchOne can
  // end the loop by setting it. Set from elsewhere, it takes effect only when the next message
  // arrives.
  while (!done && !terminated_) {
    BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    if (got == 0 || got == -1) {
      // Leave the quit message for the application's own loop.
      terminated_ = true;
      PostQuitMessage(0);
      break;
    }
    // True means the dialog has already handled the message, such as Tab or Enter, and dispatching
    // it again would deliver it twice. With a null dialog all messages go the ordinary way.
    if (dialog && IsDialogMessageA(Hwnd(dialog), &msg)) continue;
    DispatchOne(&msg);
  }
}

}  // namespace tamblo
