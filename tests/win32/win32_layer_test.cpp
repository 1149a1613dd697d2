// Tests of the real Win32 layer, run under Wine: the platform contracts of
// tests/contract, screen colours against a window this test paints,
// shortcuts, privileges, keyboard hooks and the runner's library helpers.
// Prints one line per check; the exit code is the number of failed checks.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <mmsystem.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include "actions/screen_colour.h"
#include "contract.h"
#include "sysops/files.h"
#include "sysops/power.h"
#include "platform/win32/lean_runtime.h"
#include "platform/win32/win32_desktop.h"
#include "sysops/windows_processes.h"

namespace {

// Counted up by Check and returned by main, so it decides the exit code. The roles that a copy of
// this program plays return codes of their own.
int g_failed = 0;

void Check(bool ok, const char* what) {
  printf("%s: %s\n", ok ? "ok" : "FAIL", what);
  if (!ok) ++g_failed;
  // Output sent to a pipe or file is buffered. Flushing after each line keeps the results so far
  // if a later check crashes or hangs the program.
  fflush(stdout);
}

// Handles this thread's messages for about `ms` milliseconds. Checks that depend on painting,
// input or hooks call it, because a plain Sleep would leave those messages waiting.
void Pump(int ms) {
  const DWORD end = GetTickCount() + static_cast<DWORD>(ms);
  MSG msg;
  // The signed difference stays right when the tick count wraps: with an end of 0x10 and a current
  // count of 0xFFFFFFF0 it is 32, so the loop goes on.
  while (static_cast<int>(end - GetTickCount()) > 0) {
    // PeekMessage returns at once when the queue is empty. GetMessage would block and could
    // overrun the time.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    Sleep(5);
  }
}

// A window painted pure red (COLORREF 0x0000FF) with one blue pixel at client (7, 3).
LRESULT CALLBACK PaintProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    // BeginPaint also marks the window as painted. Without it Windows would go on sending
    // WM_PAINT.
    HDC dc = BeginPaint(hwnd, &ps);
    RECT r;
    GetClientRect(hwnd, &r);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc, &r, red);
    DeleteObject(red);
    // The pixel comes after the fill, which would otherwise cover it. RGB(0, 0, 255) is the
    // COLORREF 0xFF0000, hence the text "FF0000" in the checks.
    SetPixel(dc, 7, 3, RGB(0, 0, 255));
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

HWND MakeWindow(const char* title, WNDPROC proc, int x, int y) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = proc;
  wc.hInstance = GetModuleHandleA(nullptr);
  // The class name follows the procedure, because a class keeps the procedure it was registered
  // with. Registering the same name again fails, and the existing class is used.
  wc.lpszClassName = proc == PaintProc ? "TamblopPaint" : "TamblopPlain";
  RegisterClassA(&wc);
  // Topmost, so that ordinary windows do not cover the pixels to be read, and a popup without a
  // border, so that the client area starts at the window's corner.
  HWND w = CreateWindowExA(WS_EX_TOPMOST, wc.lpszClassName, title, WS_POPUP | WS_VISIBLE, x, y, 60, 40, nullptr,
                           nullptr, wc.hInstance, nullptr);
  UpdateWindow(w);
  return w;
}

void ScreenColourChecks(tamblo::Win32Desktop& desktop) {
  HWND w = MakeWindow("tamblo paint", PaintProc, 300, 200);
  // Gives the window time to be painted and to reach the screen before pixels are read from it.
  Pump(600);
  POINT origin = {0, 0};
  // The searches work in screen coordinates, so the client corner is converted and the expected
  // points are counted from it.
  ClientToScreen(w, &origin);
  Check(tamblo::ScreenPixelHex(desktop, origin.x + 1, origin.y + 1) == "0000FF", "ScreenPixelHex reads red as 0000FF");
  Check(tamblo::ScreenPixelHex(desktop, origin.x + 7, origin.y + 3) == "FF0000", "ScreenPixelHex reads blue as FF0000");
  Check(tamblo::ScreenPixelHex(desktop, -5, -5) == "FFFFFFFF", "a point off the screen reads FFFFFFFF");
  tamblo::FoundColour found;
  bool ok = tamblo::FindColourOnScreen(desktop, 0, 0, 1280, 1024, "FF0000", 1, found);
  Check(ok && found.FoundColourX == origin.x + 7 && found.FoundColourY == origin.y + 3,
        "FindColorOnScreen finds the blue pixel over the whole screen");
  // The left bound lies inside the red window, so the very first column holds red, and its topmost
  // red point is the window's top row.
  ok = tamblo::FindColourOnScreen(desktop, origin.x + 10, 0, 1280, 1024, "0000FF", 1, found);
  Check(ok && found.FoundColourX == origin.x + 10 && found.FoundColourY == origin.y,
        "the first red point of the first column that has one");
  // The captured search and the per-point reference agree around the window.
  tamblo::FoundColour a{-1, -1}, b{-1, -1};
  const char* colours[] = {"0000FF", "FF0000", "FFFFFFFF", "123456"};
  bool agree = true;
  for (const char* colour : colours) {
    // Both searches get the same bounds and colours. The results start out equal and are compared
    // even when nothing is found, so a search that changed its result on failure would show as
    // well.
    const bool ra =
        tamblo::FindColourOnScreen(desktop, origin.x - 20, origin.y - 10, origin.x + 70, origin.y + 50, colour, 3, a);
    const bool rb = tamblo::FindColourOnScreenPerPoint(desktop, origin.x - 20, origin.y - 10, origin.x + 70,
                                                       origin.y + 50, colour, 3, b);
    agree = agree && ra == rb && a.FoundColourX == b.FoundColourX && a.FoundColourY == b.FoundColourY;
  }
  Check(agree, "captured and per-point searches agree on the painted window");
  // Expects a screen of 1280 by 1024. Column 1270 is searched first: rows 1014 to 1023 are on the
  // screen, and row 1024 is the first one below it.
  const bool edge = tamblo::FindColourOnScreen(desktop, 1270, 1014, 1290, 1034, "FFFFFFFF", 1, found);
  Check(edge && found.FoundColourX == 1270 && found.FoundColourY == 1024,
        "off-screen points at the edge read FFFFFFFF");
  DestroyWindow(w);
}

// True for directories as well as files.
bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Creates an empty file; one that already exists is cut to zero bytes. A failure is not reported,
// so callers look at the path afterwards where it matters.
void Touch(const std::string& path) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
}

std::string TempFolder() {
  char temp[MAX_PATH];
  // Windows ends this path with a backslash, so callers append a name directly.
  GetTempPathA(MAX_PATH, temp);
  return temp;
}

std::string OwnPath() {
  char path[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  return std::string(path, n);
}

LRESULT CALLBACK PlainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

// A window painted in the COLORREF held in its user data.
LRESULT CALLBACK AreaProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Claims that the background is erased, so the whole area gets its colour in WM_PAINT.
  if (message == WM_ERASEBKGND) return 1;
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT r;
    GetClientRect(hwnd, &r);
    // The colour is read at each paint, so it has to be in the user data before the window is
    // first shown.
    HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(GetWindowLongPtrA(hwnd, GWLP_USERDATA)));
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Another program: a copy of this test in one of the roles of main. It
// starts with its role, the name of its pair of events and the role's
// arguments; a holding role sets "<name>-ready" once it holds what it took
// and keeps it until "<name>-release" is set.
class OtherProgram {
 public:
  // Releases what is still held, so that no copy outlives its owner until its own time limit.
  ~OtherProgram() { Finish(); }

  // Starts a holding role; true once it holds.
  bool Hold(const std::string& role, const std::string& args) {
    // Ends an earlier hold first. Its handles are about to be overwritten and could not be closed
    // afterwards.
    Finish();
    // The process id keeps two runs of this test apart, and the counter keeps two holds of one run
    // apart, as in Tamblo-Contract-1234-1 and Tamblo-Contract-1234-2.
    const std::string name =
        "Tamblo-Contract-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++started_);
    // Both events exist before the copy starts, because the copy opens them by name and gives up
    // when one is missing. They are manual-reset and start unset, so a signal given early is not
    // lost.
    ready_ = CreateEventA(nullptr, TRUE, FALSE, (name + "-ready").c_str());
    release_ = CreateEventA(nullptr, TRUE, FALSE, (name + "-release").c_str());
    if (!ready_ || !release_ || !Start(role + " " + name + " " + args, process_)) return false;
    // Waiting for the process too makes a role that fails and exits report false at once, instead
    // of after the full 20 s. With both signalled, the lower index wins, which is "ready".
    HANDLE either[] = {ready_, process_};
    return WaitForMultipleObjects(2, either, FALSE, 20000) == WAIT_OBJECT_0;
  }

  // Lets a holding role go and waits for its end.
  void Finish() {
    // The signal must come before the wait, since the copy holds on until it sees it. The handles
    // are then cleared, so a second call finds nothing to do.
    if (release_) SetEvent(release_);
    End(process_);
    for (HANDLE* h : {&ready_, &release_}) {
      if (*h) CloseHandle(*h);
      *h = nullptr;
    }
  }

  // Runs a role to its end: its exit code, or -1 when it did not start or end.
  static int Run(const std::string& role, const std::string& args) {
    HANDLE process = nullptr;
    // The dash stands in the place of the event name, so a role's own arguments start at argv[3],
    // as they do for a holding role.
    if (!Start(role + " - " + args, process)) return -1;
    DWORD code = 0;
    const bool ended = WaitForSingleObject(process, 20000) == WAIT_OBJECT_0 && GetExitCodeProcess(process, &code);
    // Closes the handle in either case. A process that is still running gets another 20 s and is
    // then terminated.
    End(process);
    return ended ? static_cast<int>(code) : -1;
  }

 private:
  static bool Start(const std::string& args, HANDLE& process) {
    // The quotes keep a program path with spaces together as argv[0].
    std::string command = "\"" + OwnPath() + "\" " + args;
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return false;
    // The thread handle is not needed. The process handle passes to the caller, who gives it up
    // through End.
    CloseHandle(pi.hThread);
    process = pi.hProcess;
    return true;
  }
  static void End(HANDLE& process) {
    if (!process) return;
    // A copy that hangs is killed after 20 s, so it cannot hold up the tests or keep the clipboard
    // or a hot key.
    if (WaitForSingleObject(process, 20000) != WAIT_OBJECT_0) TerminateProcess(process, 9);
    CloseHandle(process);
    process = nullptr;
  }

  // Null means that nothing is held. Hold fills these even when it fails, and Finish cleans up
  // after either result.
  HANDLE process_ = nullptr, ready_ = nullptr, release_ = nullptr;
  int started_ = 0;
};

// The user of a message box, on a thread of its own: finds the next dialog
// window of `ownerThread`, waits, notes what it shows, and closes it.
struct BoxUser {
  // The dialog is searched among the windows of this thread, so it must be the thread that shows
  // the message box.
  DWORD ownerThread = 0;
  uint32_t afterMs = 0;
  // True closes the box with WM_CLOSE, false clicks its OK button.
  bool byClose = false;
  // Written by the helper thread and to be read after that thread has ended. It stays empty when
  // no box was found.
  tamblo::contract::Desk::SeenMessageBox seen;
};

BOOL CALLBACK FindBox(HWND window, LPARAM found) {
  char name[16];
  // #32770 is the window class of Windows dialogs, message boxes included. The box must be
  // visible, so one still being built is left for the next round.
  if (IsWindowVisible(window) && GetClassNameA(window, name, sizeof name) && strcmp(name, "#32770") == 0) {
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
  }
  return TRUE;
}

BOOL CALLBACK FindBoxText(HWND child, LPARAM text) {
  char name[16], shown[256];
  // The first Static child with a text is the message. One without text, such as an icon, is
  // passed over. At most 255 characters are kept.
  if (GetClassNameA(child, name, sizeof name) && _stricmp(name, "Static") == 0 &&
      GetWindowTextA(child, shown, sizeof shown) > 0) {
    *reinterpret_cast<std::string*>(text) = shown;
    return FALSE;
  }
  return TRUE;
}

DWORD WINAPI UseBox(void* param) {
  auto* user = static_cast<BoxUser*>(param);
  HWND box = nullptr;
  // Up to 500 looks, 20 ms apart: about 10 s for the box to appear. After that the thread gives
  // up.
  for (int i = 0; i < 500 && !box; ++i) {
    EnumThreadWindows(user->ownerThread, FindBox, reinterpret_cast<LPARAM>(&box));
    if (!box) Sleep(20);
  }
  if (!box) return 1;
  // The box stays open for the time asked before it is read and closed, so the caller can tell how
  // long its call was held.
  Sleep(user->afterMs);
  char caption[256] = {};
  GetWindowTextA(box, caption, sizeof caption);
  user->seen.caption = caption;
  // Caption, text and owner are read before the box is closed, as they are gone with its window.
  EnumChildWindows(box, FindBoxText, reinterpret_cast<LPARAM>(&user->seen.text));
  user->seen.owner = reinterpret_cast<tamblo::WindowHandle>(GetWindow(box, GW_OWNER));
  if (user->byClose)
    PostMessageA(box, WM_CLOSE, 0, 0);
  else
    SendMessageA(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
  return 0;
}

// The contracts' set-up on the real desktop: files in a folder of the temp
// directory, windows of this program, notepad, and a copy of this program
// that ends itself.
class Win32Desk : public tamblo::contract::Desk {
 public:
  explicit Win32Desk(tamblo::Win32Desktop& desktop) : desktop_(desktop), services_(desktop) {
    // The process id in the name gives each run a folder of its own below the temp directory.
    root_ = TempFolder() + "Tamblo-Contract-" + std::to_string(GetCurrentProcessId()) + "\\";
    CreateDirectoryA(root_.c_str(), nullptr);
  }
  ~Win32Desk() override {
    // Windows does not delete a folder that is some process's working directory, so the test steps
    // out of its own.
    SetCurrentDirectoryA(TempFolder().c_str());
    if (notepad_.hProcess) {
      TerminateProcess(notepad_.hProcess, 0);
      CloseHandle(notepad_.hProcess);
      CloseHandle(notepad_.hThread);
    }
  }

  const tamblo::Desktop& Desktop() override { return services_; }
  bool Simulated() const override { return false; }

  std::string FreshFolder() override {
    // The counter gives each case a new folder, so files left by one case do not change the next.
    // The path ends with a backslash, ready for a name.
    const std::string folder = root_ + "Case" + std::to_string(++folders_) + "\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
  }
  void MakeFile(const std::string& path) override { Touch(path); }
  void MakeFileWithBytes(const std::string& path, const std::string& bytes) override {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(h);
  }
  bool HoldFile(const std::string& path, Hold hold) override {
    // The share mode decides what others may do while the file is held. Zero refuses every other
    // open, FILE_SHARE_READ lets readers in, and the delete variant also lets others write, rename
    // or delete.
    const DWORD access = hold == Hold::WithDeleteAccess ? GENERIC_READ | DELETE : GENERIC_READ;
    const DWORD share = hold == Hold::SharingRead        ? FILE_SHARE_READ
                        : hold == Hold::WithDeleteAccess ? FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE
                                                         : 0;
    HANDLE h = CreateFileA(path.c_str(), access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    // The open handle is the hold itself, so it is kept until ReleaseFiles closes it.
    held_.push_back(h);
    return true;
  }
  void ReleaseFiles() override {
    for (HANDLE h : held_) CloseHandle(h);
    held_.clear();
  }
  void MakeDirectory(const std::string& path) override { CreateDirectoryA(path.c_str(), nullptr); }
  bool PathExists(const std::string& path) override { return Exists(path); }
  bool SetWorkingDirectory(const std::string& folder) override {
    if (!SetCurrentDirectoryA(folder.c_str())) return false;
    char now[MAX_PATH];
    const DWORD n = GetCurrentDirectoryA(MAX_PATH, now);
    // Windows reports the working directory without a final backslash, except for a root. So
    // "C:\T\Case1\" is compared as "C:\T\Case1", while "C:\", three characters long, keeps its
    // own.
    std::string want = folder;
    if (want.size() > 3 && want.back() == '\\') want.pop_back();
    return n > 0 && _stricmp(now, want.c_str()) == 0;
  }

  tamblo::WindowHandle MakeWindow(const std::string& title) override {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = PlainProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "TambloContract";
    RegisterClassA(&wc);
    HWND w = CreateWindowExA(0, wc.lpszClassName, title.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 150, 150, 200, 120,
                             nullptr, nullptr, wc.hInstance, nullptr);
    // Lets the new window handle its first messages before a contract looks for it.
    Pump(50);
    return reinterpret_cast<tamblo::WindowHandle>(w);
  }
  // The leading colons choose the Win32 function; the plain name would mean this method.
  void DestroyWindow(tamblo::WindowHandle window) override { ::DestroyWindow(reinterpret_cast<HWND>(window)); }
  bool WindowExists(tamblo::WindowHandle window) override { return IsWindow(reinterpret_cast<HWND>(window)) != 0; }
  bool WindowVisible(tamblo::WindowHandle window) override {
    return IsWindowVisible(reinterpret_cast<HWND>(window)) != 0;
  }

  bool StartNotepad() override {
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    char command[] = "notepad.exe";
    if (!CreateProcessA(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &notepad_)) return false;
    // Waits until notepad is ready for input, at most 10 s, so that it has started up before a
    // contract acts on it.
    WaitForInputIdle(notepad_.hProcess, 10000);
    return true;
  }
  bool NotepadRunning() override {
    // A timeout means that it still runs. The wait gives a notepad just killed time to end, at the
    // price of 10 s when it lives on.
    return notepad_.hProcess && WaitForSingleObject(notepad_.hProcess, 10000) == WAIT_TIMEOUT;
  }
  bool StartModelProcess(const std::string&, bool) override { return false; }
  std::string OwnExeFile() override {
    const std::string path = OwnPath();
    // When the path has no separator, npos + 1 is 0 and the whole string is taken.
    return path.substr(path.find_last_of("\\:") + 1);
  }
  bool KillingItselfEndsTheProgram() override {
    // A copy under a name of its own, so that the kill finds it alone.
    const std::string copy = root_ + "Tamblo-Contract-Self.exe", marks = root_ + "self";
    if (!CopyFileA(OwnPath().c_str(), copy.c_str(), FALSE)) return false;
    std::string command = "\"" + copy + "\" kill-self \"" + marks + "\"";
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return false;
    // Starts as 1, so that an exit code that could not be read does not pass for 0.
    DWORD code = 1;
    const bool ended =
        WaitForSingleObject(pi.hProcess, 20000) == WAIT_OBJECT_0 && GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    printf("  (the copy ended: %s, exit code %lu, found itself: %s, ran on after the kill: %s)\n", ended ? "yes" : "no",
           static_cast<unsigned long>(code), Exists(marks + ".found") ? "yes" : "no",
           Exists(marks + ".after") ? "yes" : "no");
    // The copy returns 3 if it lives past the kill, so code 0 together with a "found" mark and no
    // "after" mark shows that it ended inside the call.
    return ended && code == 0 && Exists(marks + ".found") && !Exists(marks + ".after");
  }

  bool KeyIsDown(uint8_t vk, bool expected) override {
    // Synthesized input reaches the desktop's key state through the server,
    // a little later: wait up to half a second for the state expected.
    bool down = false;
    for (int i = 0; i < 25; ++i) {
      Pump(20);
      // The high bit says that the key is down now. The low bit, for presses since the last call,
      // is masked out.
      down = (GetAsyncKeyState(vk) & 0x8000) != 0;
      if (down == expected) break;
    }
    return down;
  }

  std::string ShowTrayHint(const std::string& hint) override {
    // The icon is added once and reused for later hints; a failed attempt is repeated on the next
    // call. ContractChecks removes it at the end.
    if (!trayAdded_) trayAdded_ = desktop_.tray.TrayCreate();
    desktop_.tray.TraySetHint(hint);
    return desktop_.tray.ShownTrayHint();
  }

  // A machine with no audio driver has no wave device either way.
  bool SetMixerDevices(uint32_t count) override {
    // Real devices cannot be added or taken away, so this succeeds just when zero is asked for and
    // the machine has neither an output nor an input device.
    return count == 0 && waveOutGetNumDevs() == 0 && waveInGetNumDevs() == 0;
  }

  bool HoldClipboardElsewhere() override { return clipboardHolder_.Hold("hold-clipboard", ""); }
  void ReleaseClipboardElsewhere() override { clipboardHolder_.Finish(); }
  bool ReadClipboardElsewhere(bool& hasText, std::string& text) override {
    const std::string file = root_ + "clipboard.txt";
    // Removes the file of an earlier read, whose text would otherwise be returned when the
    // clipboard holds none.
    DeleteFileA(file.c_str());
    const int code = OtherProgram::Run("read-clipboard", "\"" + file + "\"");
    // 0 means that text was written and 2 that there is none; both are answers. Any other code, -1
    // included, means that the clipboard could not be read.
    if (code != 0 && code != 2) return false;
    hasText = code == 0;
    text = ReadWhole(file);
    return true;
  }

  bool PaintArea(const tamblo::ScreenRect& area, uint32_t colour) override {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = AreaProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "TambloContractArea";
    RegisterClassA(&wc);
    // Created hidden: the colour goes into the user data first and the window is shown after that,
    // so its first paint already has the right colour.
    HWND w = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, wc.lpszClassName, "", WS_POPUP, area.left, area.top,
                             area.right - area.left, area.bottom - area.top, nullptr, nullptr, wc.hInstance, nullptr);
    if (!w) return false;
    // Noted before the wait below, so ClearPaint destroys the window even when the colour never
    // shows.
    painted_.push_back(w);
    SetWindowLongPtrA(w, GWLP_USERDATA, static_cast<LONG_PTR>(colour));
    ShowWindow(w, SW_SHOWNOACTIVATE);
    UpdateWindow(w);
    // Shown once the screen holds it, corner to corner.
    HDC dc = ::GetDC(nullptr);
    bool shown = false;
    // At most 200 rounds of 10 ms, about 2 s. Right and bottom are exclusive, so the last corner
    // is one pixel inside them.
    for (int i = 0; i < 200 && !shown; ++i) {
      Pump(10);
      shown =
          ::GetPixel(dc, area.left, area.top) == colour && ::GetPixel(dc, area.right - 1, area.bottom - 1) == colour;
    }
    ::ReleaseDC(nullptr, dc);
    return shown;
  }
  void ClearPaint() override {
    for (HWND w : painted_) ::DestroyWindow(w);
    painted_.clear();
    // Gives windows that were covered time to repaint before the screen is read again.
    Pump(50);
  }

  bool SetTickCount(uint32_t) override { return false; }

  bool HoldHotKeyElsewhere(uint32_t modifiers, uint32_t vk) override {
    // Another process registers the key, so that this program meets a combination that is already
    // taken.
    return hotkeyHolder_.Hold("hold-hotkey", std::to_string(modifiers) + " " + std::to_string(vk));
  }
  void ReleaseHotKeysElsewhere() override { hotkeyHolder_.Finish(); }
  void PressKeys(uint32_t modifiers, uint32_t vk) override {
    std::vector<BYTE> held;
    // Control and Shift are the modifiers handled here; other bits press nothing.
    if (modifiers & MOD_CONTROL) held.push_back(VK_CONTROL);
    if (modifiers & MOD_SHIFT) held.push_back(VK_SHIFT);
    const auto key = [](BYTE k, DWORD flags) {
      keybd_event(k, static_cast<BYTE>(MapVirtualKeyA(k, MAPVK_VK_TO_VSC)), flags, 0);
    };
    // Modifiers go down before the key and come up after it in reverse order: Ctrl, Shift, key,
    // key up, Shift up, Ctrl up. None is left pressed for later checks.
    for (BYTE k : held) key(k, 0);
    key(static_cast<BYTE>(vk), 0);
    key(static_cast<BYTE>(vk), KEYEVENTF_KEYUP);
    for (auto k = held.rbegin(); k != held.rend(); ++k) key(*k, KEYEVENTF_KEYUP);
  }
  void CloseNextMessageBox(uint32_t afterMs, bool byClose) override {
    // Waits for an earlier helper thread first, because it still uses boxUser_, which the next
    // line overwrites.
    LastClosedMessageBox();
    // The box is looked for on the calling thread, so the message box must be shown from the
    // thread that calls this.
    boxUser_ = BoxUser{GetCurrentThreadId(), afterMs, byClose, {}};
    boxThread_ = CreateThread(nullptr, 0, UseBox, &boxUser_, 0, nullptr);
  }
  SeenMessageBox LastClosedMessageBox() override {
    if (boxThread_) {
      // Waiting for the thread makes `seen` complete before it is returned. The helper looks for a
      // box for about 10 s, within this limit.
      WaitForSingleObject(boxThread_, 20000);
      CloseHandle(boxThread_);
      boxThread_ = nullptr;
    }
    return boxUser_.seen;
  }
  // Runs in a process of its own, so that ending the application's loop does not touch the host
  // window the other checks use.
  bool CloseMainFormEndsTheLoop() override { return OtherProgram::Run("close-main-form", "") == 0; }

 private:
  static std::string ReadWhole(const std::string& path) {
    std::string bytes;
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return bytes;
    bytes.resize(GetFileSize(h, nullptr));
    DWORD read = 0;
    // An empty file is not read, as it has no first byte to point at. A failed read counts as zero
    // bytes, and the string is cut to what was really read.
    if (!bytes.empty() && !::ReadFile(h, &bytes[0], static_cast<DWORD>(bytes.size()), &read, nullptr)) read = 0;
    bytes.resize(read);
    CloseHandle(h);
    return bytes;
  }

  // Borrowed from main, which keeps it alive for all the checks. It is kept besides services_
  // because the tray calls go to it directly.
  tamblo::Win32Desktop& desktop_;
  const tamblo::Desktop services_;
  std::string root_;
  int folders_ = 0;
  PROCESS_INFORMATION notepad_ = {};
  std::vector<HANDLE> held_;  // files held open as another program would
  bool trayAdded_ = false;
  // Two holders, so a clipboard hold and a hot key hold can exist side by side. Their destructors
  // end the copies.
  OtherProgram clipboardHolder_, hotkeyHolder_;
  std::vector<HWND> painted_;
  // Shared with the thread in boxThread_ while that runs. A null handle means that there is no
  // such thread and the fields may be set.
  BoxUser boxUser_;
  HANDLE boxThread_ = nullptr;
};

class PrintReport : public tamblo::contract::Report {
 public:
  // The leading colons reach the counting function above; the plain name would call this method
  // again.
  void Check(bool ok, const std::string& what) override { ::Check(ok, ("contract " + what).c_str()); }
  void Skip(const std::string& what, const char* reason) override {
    // Printed but not counted, so a skipped case does not change the exit code.
    printf("simulated side only: contract %s (%s)\n", what.c_str(), reason);
  }
};

void ContractChecks(tamblo::Win32Desktop& desktop) {
  Win32Desk desk(desktop);
  PrintReport report;
  tamblo::contract::RunFilesContract(desk, report);
  // The contract may have left the working directory in one of its own folders, so the next one
  // starts from the temp folder.
  SetCurrentDirectoryA(TempFolder().c_str());
  tamblo::contract::RunPackageFileContract(desk, report);
  SetCurrentDirectoryA(TempFolder().c_str());
  tamblo::contract::RunWindowsContract(desk, report);
  tamblo::contract::RunProcessesContract(desk, report);
  tamblo::contract::RunTrayContract(desk, report);
  tamblo::contract::RunInputContract(desk, report);
  tamblo::contract::RunMixerContract(desk, report);
  tamblo::contract::RunClipboardContract(desk, report);
  tamblo::contract::RunScreenContract(desk, report);
  tamblo::contract::RunSystemContract(desk, report);
  tamblo::contract::RunHostContract(desk, report);
  // Takes back the icon that ShowTrayHint adds and leaves in place.
  desktop.tray.TrayRemove();
}

// The copy that KillingItselfEndsTheProgram starts: it looks itself up,
// kills its own executable's name, and leaves a mark of what ran.
int KillSelf(const std::string& marks) {
  tamblo::Win32Desktop desktop(GetModuleHandleA(nullptr));
  // Looked up in upper case and killed in lower case, while the file's name is in mixed case: both
  // must ignore case.
  if (tamblo::ProcessExists(desktop, "TAMBLO-CONTRACT-SELF.EXE")) Touch(marks + ".found");
  tamblo::KillProcessByName(desktop, "tamblo-contract-self.exe");
  // Reached just when the kill did not end this process. The mark and the return value of 3 both
  // tell the parent so.
  Touch(marks + ".after");
  return 3;
}

// The roles of another program (OtherProgram). A holding role's first
// argument names its events.
int HoldUntilReleased(const std::string& name) {
  // Each handle asks for the one right it needs: setting the first event and waiting on the
  // second.
  HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, (name + "-ready").c_str());
  HANDLE release = OpenEventA(SYNCHRONIZE, FALSE, (name + "-release").c_str());
  const bool paired = ready && release;
  if (paired) {
    // Callers take the clipboard or hot key before they come here, so "ready" means that it is
    // really held.
    SetEvent(ready);
    // The limit of 30 s ends a copy whose parent is gone and will never signal.
    WaitForSingleObject(release, 30000);
  }
  for (HANDLE h : {ready, release}) {
    if (h) CloseHandle(h);
  }
  return paired ? 0 : 2;
}

int HoldClipboard(const std::string& name) {
  // Leaves without signalling "ready". The parent sees the process end and Hold returns false.
  if (!OpenClipboard(nullptr)) return 1;
  const int result = HoldUntilReleased(name);
  CloseClipboard();
  return result;
}

int HoldHotKey(const std::string& name, UINT modifiers, UINT vk) {
  // A null window ties the hot key to this thread, so the same thread has to wait and unregister
  // it.
  if (!RegisterHotKey(nullptr, 1, modifiers, vk)) return 1;
  const int result = HoldUntilReleased(name);
  UnregisterHotKey(nullptr, 1);
  return result;
}

// CF_TEXT as a C string into `file`: 0; 1 when the clipboard cannot be
// opened, 2 when it holds no text, 3 when the file cannot be written.
int ReadClipboard(const std::string& file) {
  if (!OpenClipboard(nullptr)) return 1;
  // Stands when the clipboard has no text, and also when its data cannot be locked.
  int result = 2;
  if (HANDLE data = GetClipboardData(CF_TEXT)) {
    if (const char* text = static_cast<const char*>(GlobalLock(data))) {
      // The search for the terminator stops at the size of the block, so data without one is not
      // read past its end.
      const size_t length = strnlen(text, GlobalSize(data));
      HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
      DWORD written = 0;
      if (h != INVALID_HANDLE_VALUE && WriteFile(h, text, static_cast<DWORD>(length), &written, nullptr) &&
          written == length)
        result = 0;
      else
        result = 3;
      if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
      // The clipboard owns the block: it is unlocked but not freed.
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return result;
}

// A host window whose timer closes the main form: 0 when Terminated was
// false before, the application's loop ended, and Terminated is true.
int CloseMainFormFromTimer() {
  tamblo::Win32Desktop desktop(GetModuleHandleA(nullptr));
  if (!desktop.host.CreateHostWindow()) return 2;
  struct Closer : tamblo::DesktopEvents {
    explicit Closer(tamblo::HostService& h) : host(h) {}
    void OnHotkey(int32_t) override {}
    void OnTimer(int) override { host.CloseMainForm(); }
    void OnTrayClick() override {}
    void OnMenuItem(int) override {}
    void OnCloseRequest() override {}
    tamblo::HostService& host;
  } closer(desktop.host);
  // The events are set and the state before is noted ahead of the timer, since the first tick
  // already closes the form. `closer` is a local that lives until the loop has ended.
  desktop.host.SetEvents(&closer);
  const bool before = desktop.host.Terminated();
  desktop.host.SetTimer(1, 50);
  desktop.host.RunMessageLoop();
  return !before && desktop.host.Terminated() ? 0 : 1;
}

// A shortcut made here, resolved by ResolveShortcut.
void ShortcutChecks(tamblo::Win32Desktop& desktop) {
  const std::string dir = TempFolder() + "tamblo-files-test";
  CreateDirectoryA(dir.c_str(), nullptr);
  const std::string target = dir + "\\keep.txt";
  Touch(target);
  const std::string link = dir + "\\keep.lnk";
  IShellLinkA* shellLink = nullptr;
  bool saved = false;
  // Needs COM, which main initializes before the checks. Each interface obtained is released, also
  // when saving fails.
  if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                 reinterpret_cast<void**>(&shellLink)))) {
    shellLink->SetPath(target.c_str());
    IPersistFile* file = nullptr;
    if (SUCCEEDED(shellLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
      wchar_t wide[MAX_PATH];
      // IPersistFile takes a wide path, so the link's path is converted from the ANSI code page.
      MultiByteToWideChar(CP_ACP, 0, link.c_str(), -1, wide, MAX_PATH);
      saved = SUCCEEDED(file->Save(wide, TRUE));
      file->Release();
    }
    shellLink->Release();
  }
  Check(saved, "a shortcut is saved");
  std::string resolved;
  tamblo::ResolveShortcut(desktop, link, resolved);
  Check(_stricmp(resolved.c_str(), target.c_str()) == 0, ("ResolveShortcut gives its target: " + resolved).c_str());
  // `resolved` still holds the target found before, so this also shows that a failure replaces the
  // old value.
  tamblo::ResolveShortcut(desktop, dir + "\\none.lnk", resolved);
  Check(resolved == "unable to resolve link", "a missing shortcut gives \"unable to resolve link\"");
}

void PrivilegeChecks(tamblo::Win32Desktop& desktop) {
  Check(tamblo::SetNamedPrivilege(desktop, "SeShutdownPrivilege", true), "SetNamedPrivilege switches the privilege on");
  // Leaves the privilege switched off for the checks that follow.
  Check(tamblo::SetNamedPrivilege(desktop, "SeShutdownPrivilege", false), "and off again");
  Check(!tamblo::SetNamedPrivilege(desktop, "SeNoSuchPrivilege", true), "an unknown privilege name fails");
}

// Low-level keyboard hooks: each procedure is called with the context it
// was installed with and passes the event on to the older hook, also in the
// call in which it removes itself; a removed hook is called no more.
struct HookWatch {
  tamblo::InputService* input = nullptr;
  // Filled in after the install call returns. The procedure needs it to pass events on and to
  // remove itself.
  tamblo::HandleValue hook = 0;
  int keyDowns = 0;
  bool unhookOnFirstKey = false;
};

intptr_t WatchHook(void* context, int code, uintptr_t wParam, intptr_t lParam) {
  auto* watch = static_cast<HookWatch*>(context);
  const auto* record = reinterpret_cast<const tamblo::KeyboardHookRecord*>(lParam);
  // Counts presses and not releases, so one PressF24 adds one. Negative codes are just passed on,
  // as the hook protocol asks.
  if (code >= 0 && wParam == WM_KEYDOWN && record->vkCode == VK_F24) {
    ++watch->keyDowns;
    if (watch->unhookOnFirstKey) watch->input->UnhookWindowsHookEx(watch->hook);
  }
  // Reached also after the hook removed itself above, so passing on must still work with a handle
  // just given up; the older hook's count depends on it.
  return watch->input->CallNextHookEx(watch->hook, code, wParam, lParam);
}

void PressF24(tamblo::InputService& input) {
  input.keybd_event(VK_F24, 0, 0, 0);
  input.keybd_event(VK_F24, 0, KEYEVENTF_KEYUP, 0);
  // The procedures run while this thread handles messages, so the counts may be read after this
  // and not before.
  Pump(150);
}

void HookChecks(tamblo::Win32Desktop& desktop) {
  HookWatch first{&desktop.input}, second{&desktop.input};
  second.unhookOnFirstKey = true;
  // The order matters: the hook installed last is called first, so `second` sees the key before
  // `first` and has to pass it on.
  first.hook = desktop.input.SetWindowsHookExA(WH_KEYBOARD_LL, WatchHook, &first, desktop.input.ModuleHandle(), 0);
  second.hook = desktop.input.SetWindowsHookExA(WH_KEYBOARD_LL, WatchHook, &second, desktop.input.ModuleHandle(), 0);
  Check(first.hook != 0 && second.hook != 0 && first.hook != second.hook, "two keyboard hooks are installed");
  PressF24(desktop.input);
  Check(first.keyDowns == 1 && second.keyDowns == 1,
        ("each hook sees the key once, with its own context, the newer removing itself: " +
         std::to_string(first.keyDowns) + ", " + std::to_string(second.keyDowns))
            .c_str());
  PressF24(desktop.input);
  Check(first.keyDowns == 2 && second.keyDowns == 1,
        ("then only the older sees the key: " + std::to_string(first.keyDowns) + ", " + std::to_string(second.keyDowns))
            .c_str());
  // `second` removed itself during the first press, so its handle is no longer valid.
  Check(!desktop.input.UnhookWindowsHookEx(second.hook), "removing the newer again fails");
  Check(desktop.input.UnhookWindowsHookEx(first.hook), "the older is removed");
  PressF24(desktop.input);
  Check(first.keyDowns == 2, "and sees no more keys");
  Check(desktop.input.SetWindowsHookExA(WH_KEYBOARD_LL, nullptr, &first, desktop.input.ModuleHandle(), 0) == 0,
        "a hook without a procedure is refused");

  // A key relayed to a hook that is removed before the runner processed it
  // is dropped: a hook installed afterwards never sees it.
  HookWatch gone{&desktop.input}, later{&desktop.input};
  gone.hook = desktop.input.SetWindowsHookExA(WH_KEYBOARD_LL, WatchHook, &gone, desktop.input.ModuleHandle(), 0);
  desktop.input.keybd_event(VK_F24, 0, 0, 0);
  desktop.input.keybd_event(VK_F24, 0, KEYEVENTF_KEYUP, 0);
  // Sleep and not Pump: no message is handled here, so the key press is still waiting when the
  // hook is removed.
  Sleep(150);  // relayed meanwhile, not yet processed
  Check(gone.hook != 0 && desktop.input.UnhookWindowsHookEx(gone.hook), "a hook is removed with a key waiting");
  later.hook = desktop.input.SetWindowsHookExA(WH_KEYBOARD_LL, WatchHook, &later, desktop.input.ModuleHandle(), 0);
  // Handles the waiting messages with the new hook in place; this is where a key delivered wrongly
  // would be counted.
  Pump(150);
  Check(
      gone.keyDowns == 0 && later.keyDowns == 0,
      ("the waiting key reaches neither hook: " + std::to_string(gone.keyDowns) + ", " + std::to_string(later.keyDowns))
          .c_str());
  PressF24(desktop.input);
  Check(later.keyDowns == 1, ("a key pressed now reaches the new hook: " + std::to_string(later.keyDowns)).c_str());
  Check(desktop.input.UnhookWindowsHookEx(later.hook), "which is removed");
}

// The runner's own library error helpers: the errors keep their kinds and
// the library's messages.
void LeanRuntimeChecks() {
  const std::string abc = "abc";
  std::string message;
  try {
    (void)abc.at(7);
  } catch (const std::exception& e) {
    message = e.what();
  }
  Check(message == "basic_string::at: __n (which is 7) >= this->size() (which is 3)",
        ("an out-of-range position is a std::exception with the library's message: " + message).c_str());
  message.clear();
  try {
    std::string s;
    // One more than the longest possible string, so the length check throws before any memory is
    // asked for.
    s.reserve(s.max_size() + 1);
  } catch (const std::exception& e) {
    message = e.what();
  }
  Check(message == "basic_string::_M_create", ("a length error names its place: " + message).c_str());
  // Past the allocator's limit: bad_alloc, and past what a size can count: bad_array_new_length.
  const auto allocationError = [](size_t count) {
    // Returns 2, 1 or 3 by the kind of exception and 0 for none. bad_array_new_length derives from
    // bad_alloc, so it has to be caught first or it would count as 1.
    try {
      std::allocator<int>().deallocate(std::allocator<int>().allocate(count), count);
    } catch (const std::bad_array_new_length&) {
      return 2;
    } catch (const std::bad_alloc&) {
      return 1;
    } catch (...) {
      return 3;
    }
    return 0;
  };
  // Counts for a 32-bit size with 4-byte ints: 0x20000000 of them are 0x80000000 bytes, which fits
  // the type but is over the limit of 0x7FFFFFFF. 0x40000000 make 0x100000000, which does not fit.
  Check(allocationError(0x20000000) == 1, "an allocation over the limit is std::bad_alloc");
  Check(allocationError(0x40000000) == 2, "and one no size can hold is std::bad_array_new_length");
  char out[8];
  // The full text "abcd=42%" has 8 characters and the buffer has room for 7 and the terminator.
  // The percent sign is dropped, and the result is the length written, not the length wanted.
  const size_t n = tamblo::FormatLibraryMessage(out, sizeof out, "%s=%zu%%", "abcd", static_cast<size_t>(42));
  Check(n == 7 && std::string(out) == "abcd=42", "a message is cut to its buffer and stays terminated");
  // "%d" is copied as it stands and takes no argument, so the zero goes to "%zu".
  tamblo::FormatLibraryMessage(out, sizeof out, "%d%zu", static_cast<size_t>(0));
  Check(std::string(out) == "%d0", "an unknown conversion is kept as written");
}

}  // namespace

int main(int argc, char** argv) {
  // The roles come before any set-up, so that a copy does its one task and returns without running
  // the checks.
  if (argc == 3 && strcmp(argv[1], "kill-self") == 0) return KillSelf(argv[2]);
  // Stays empty with fewer than two arguments, so a plain start goes on to the checks.
  const std::string role = argc >= 3 ? argv[1] : "";
  if (role == "hold-clipboard") return HoldClipboard(argv[2]);
  if (role == "hold-hotkey" && argc == 5) return HoldHotKey(argv[2], atoi(argv[3]), atoi(argv[4]));
  if (role == "read-clipboard" && argc == 4) return ReadClipboard(argv[3]);
  if (role == "close-main-form") return CloseMainFormFromTimer();
  // The shortcut checks create COM objects on this thread.
  CoInitialize(nullptr);
  tamblo::Win32Desktop desktop(GetModuleHandleA(nullptr));
  // The checks work on this desktop, so without its host window the run ends here, with 1 as for
  // one failed check.
  if (!desktop.host.CreateHostWindow()) {
    puts("FAIL: host window");
    return 1;
  }
  ScreenColourChecks(desktop);
  ContractChecks(desktop);
  ShortcutChecks(desktop);
  PrivilegeChecks(desktop);
  HookChecks(desktop);
  LeanRuntimeChecks();
  printf("%d failed\n", g_failed);
  return g_failed;
}
