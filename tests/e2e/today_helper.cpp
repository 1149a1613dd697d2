// A console helper for the end-to-end scenarios of the runner on today's
// desktop: the other programs a user's desktop has, which the runner must
// live beside.
//   today_helper hold FILE MS      holds FILE open for MS ms with read and delete
//                                  access, sharing everything, as an indexer or a
//                                  virus scan does; prints "held" once it holds it
//   today_helper hung TITLE MS     a visible window titled TITLE whose thread stops
//                                  pumping after 300 ms, for MS ms (a program that
//                                  stopped responding); prints "hung" then
//   today_helper visible TITLE     0 when a top-level window titled TITLE is visible,
//                                  1 when it is hidden, 2 when there is none
//   today_helper shellrestart CLASS  removes the tray icons of the first window of
//                                  CLASS, as a shell that ended loses them, and
//                                  broadcasts TaskbarCreated, as the new shell does
//   today_helper keys N WAIT       after WAIT ms, presses and releases F24 N times,
//                                  100 ms apart, and prints the slowest delay of one to reach a
//                                  low-level keyboard hook of this program's
//                                  ("slowest N ms"); the hook is installed first, so
//                                  hooks installed later see every key before it
//   today_helper ctrlc PID         sends Ctrl+C to the console group of process PID
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int Hold(const char* path, int ms) {
  HANDLE h = CreateFileA(path, GENERIC_READ | DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    printf("cannot hold: error %lu\n", GetLastError());
    return 1;
  }
  printf("held\n");
  fflush(stdout);
  Sleep(static_cast<DWORD>(ms));
  CloseHandle(h);
  return 0;
}

int Hung(const char* title, int ms) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = "TambloHung";
  RegisterClassA(&wc);
  // Not activated: the foreground window stays where it was.
  HWND w = CreateWindowExA(0, "TambloHung", title, WS_OVERLAPPEDWINDOW, 700, 100, 300, 200, nullptr, nullptr,
                           wc.hInstance, nullptr);
  if (!w) return 1;
  ShowWindow(w, SW_SHOWNOACTIVATE);
  const DWORD until = GetTickCount() + 300;
  MSG msg;
  while (GetTickCount() < until) {
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    Sleep(10);
  }
  printf("hung\n");
  fflush(stdout);
  Sleep(static_cast<DWORD>(ms));
  return 0;
}

int Visible(const char* title) {
  HWND w = FindWindowA(nullptr, title);
  if (!w) return 2;
  return IsWindowVisible(w) ? 0 : 1;
}

int ShellRestart(const char* cls) {
  HWND w = FindWindowA(cls, nullptr);
  if (!w) return 1;
  // The icons an application adds have small ids; remove any it has.
  for (UINT id = 0; id < 16; ++id) {
    NOTIFYICONDATAA data = {};
    data.cbSize = sizeof data;
    data.hWnd = w;
    data.uID = id;
    Shell_NotifyIconA(NIM_DELETE, &data);
  }
  Sleep(300);
  const UINT created = RegisterWindowMessageA("TaskbarCreated");
  PostMessageA(HWND_BROADCAST, created, 0, 0);
  return 0;
}

// The delay of each F24 from keybd_event to this program's own hook, which
// runs on a thread that does nothing else.
constexpr ULONG_PTR kMark = 0x7A3B;
volatile LONG g_seen = 0;
HHOOK g_hook = nullptr;

LRESULT CALLBACK MarkHook(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HC_ACTION) {
    const auto* k = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
    if (k->vkCode == VK_F24 && k->dwExtraInfo == kMark) InterlockedIncrement(&g_seen);
  }
  return CallNextHookEx(g_hook, code, wParam, lParam);
}

DWORD WINAPI HookThread(LPVOID ready) {
  g_hook = SetWindowsHookExA(WH_KEYBOARD_LL, MarkHook, GetModuleHandleA(nullptr), 0);
  SetEvent(static_cast<HANDLE>(ready));
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
  return 0;
}

int Keys(int n, int wait) {
  HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  DWORD threadId = 0;
  HANDLE thread = CreateThread(nullptr, 0, HookThread, ready, 0, &threadId);
  WaitForSingleObject(ready, 5000);
  if (!g_hook) return 1;
  printf("hooked\n");
  fflush(stdout);
  Sleep(static_cast<DWORD>(wait));
  DWORD slowest = 0;
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  for (int i = 0; i < n; ++i) {
    const LONG before = g_seen;
    LARGE_INTEGER t0, t1;
    QueryPerformanceCounter(&t0);
    keybd_event(VK_F24, 0, 0, kMark);
    keybd_event(VK_F24, 0, KEYEVENTF_KEYUP, kMark);
    do {
      Sleep(1);
      QueryPerformanceCounter(&t1);
    } while (g_seen < before + 2 && (t1.QuadPart - t0.QuadPart) < frequency.QuadPart * 5);
    const DWORD ms = static_cast<DWORD>((t1.QuadPart - t0.QuadPart) * 1000 / frequency.QuadPart);
    if (ms > slowest) slowest = ms;
    Sleep(100);
  }
  printf("slowest %lu ms\n", slowest);
  PostThreadMessageA(threadId, WM_QUIT, 0, 0);
  WaitForSingleObject(thread, 2000);
  UnhookWindowsHookEx(g_hook);
  return 0;
}

int CtrlC(DWORD pid) {
  FreeConsole();
  if (!AttachConsole(pid)) return 1;
  SetConsoleCtrlHandler(nullptr, TRUE);  // this helper ignores the event itself
  return GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && !strcmp(argv[1], "hold")) return Hold(argv[2], atoi(argv[3]));
  if (argc >= 4 && !strcmp(argv[1], "hung")) return Hung(argv[2], atoi(argv[3]));
  if (argc >= 3 && !strcmp(argv[1], "visible")) return Visible(argv[2]);
  if (argc >= 3 && !strcmp(argv[1], "shellrestart")) return ShellRestart(argv[2]);
  if (argc >= 4 && !strcmp(argv[1], "keys")) return Keys(atoi(argv[2]), atoi(argv[3]));
  if (argc >= 3 && !strcmp(argv[1], "ctrlc")) return CtrlC(static_cast<DWORD>(strtoul(argv[2], nullptr, 10)));
  fprintf(stderr, "usage: today_helper hold|hung|visible|shellrestart|keys|ctrlc ...\n");
  return 2;
}
