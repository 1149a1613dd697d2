// A console helper for the end-to-end scenarios of the runner on today's
// desktop: the other programs a user's desktop has, which the runner must
// live beside.
//   today_helper hold FILE MS      holds FILE open for MS ms with read and delete
//                                  access, sharing everything, as an indexer or a
//                                  virus scan does; prints "held" once it holds it
//   today_helper hung TITLE MS     a visible window titled TITLE whose thread stops
//                                  pumping after 300 ms, for MS ms (a program that
//                                  stopped responding); prints "hung" then
//   today_helper trayremove CLASS  removes the tray icons of the first window of
//                                  CLASS, as a shell that ended loses them
//   today_helper taskbarcreated    broadcasts TaskbarCreated, as a new shell does
//   today_helper keys N WAIT       after WAIT ms, presses and releases F24 N times,
//                                  100 ms apart, and prints the slowest delay of one to reach a
//                                  low-level keyboard hook of this program's
//                                  ("slowest N ms"); the hook is installed first, so
//                                  hooks installed later see every key before it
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

int TrayRemove(const char* cls) {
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
  return 0;
}

int TaskbarCreated() {
  const UINT created = RegisterWindowMessageA("TaskbarCreated");
  return PostMessageA(HWND_BROADCAST, created, 0, 0) ? 0 : 1;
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

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && !strcmp(argv[1], "hold")) return Hold(argv[2], atoi(argv[3]));
  if (argc >= 4 && !strcmp(argv[1], "hung")) return Hung(argv[2], atoi(argv[3]));
  if (argc >= 3 && !strcmp(argv[1], "trayremove")) return TrayRemove(argv[2]);
  if (argc >= 2 && !strcmp(argv[1], "taskbarcreated")) return TaskbarCreated();
  if (argc >= 4 && !strcmp(argv[1], "keys")) return Keys(atoi(argv[2]), atoi(argv[3]));
  fprintf(stderr, "usage: today_helper hold|hung|trayremove|taskbarcreated|keys ...\n");
  return 2;
}
