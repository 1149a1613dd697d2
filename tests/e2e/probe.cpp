// A console helper for the end-to-end tests: reads what the runner changed
// on the Wine desktop. Texts are printed as the raw code page 936 bytes.
//   probe clipboard          CF_TEXT of the clipboard
//   probe edit CLASS         text of the Edit child of the first window of CLASS
//   probe visible            titles of visible top-level windows, one per line
//   probe wait CLASS MS      waits until a window of CLASS exists (exit 1 on timeout)
//   probe focus CLASS        brings the first window of CLASS to the foreground
//   probe time               the local time and the user's time separator
//   probe close CLASS        posts WM_CLOSE to the first window of CLASS
//   probe rect CLASS         "left top width height" of the first window of CLASS
//   probe move CLASS X Y     moves the first window of CLASS so that its top-left corner is at (X, Y)
//   probe titled HEX         a grey window at (300, 200), 400 x 300, class TambloTitled, whose
//                            title is the UTF-8 text HEX spells in hex (a command line in
//                            the Unix locale would garble it)
//   probe cursor MS          the cursor as the Wine desktop has it ("X Y"): at once, then
//                            each new position within MS ms (polled every 5 ms)
//   probe textwidth HEX      width of the text (its bytes in hex) in Arial at a 12-pixel character height
//   probe mklink LINK TARGET saves a shell shortcut LINK to TARGET
//   probe idle               keeps a hidden window and its message loop alive (the
//                            Wine desktop, and with it the cursor, stays between tests)
//   probe mem EXE            "private working-set" bytes of the process running EXE
//   probe texts CLASS        the text of each child of the first window of CLASS, one per line
//   probe target LOG         a window of known colours at a known place (title
//                            "Tamblo 测试目标", class TambloTarget) that appends
//                            every button and key it receives to LOG:
//                            "MS mouse L|R down|up X Y" (screen point) or
//                            "MS key VK down|up", MS from its start
#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int Clipboard() {
  for (int attempt = 0; attempt < 50; ++attempt) {
    if (OpenClipboard(nullptr)) {
      HANDLE data = GetClipboardData(CF_TEXT);
      if (data) {
        const char* text = static_cast<const char*>(GlobalLock(data));
        if (text) fputs(text, stdout);
        GlobalUnlock(data);
      }
      CloseClipboard();
      return data ? 0 : 1;
    }
    Sleep(20);
  }
  return 2;
}

int Edit(const char* cls) {
  HWND top = FindWindowA(cls, nullptr);
  if (!top) return 1;
  HWND edit = FindWindowExA(top, nullptr, "Edit", nullptr);
  if (!edit) return 1;
  char buffer[8192] = {};
  SendMessageA(edit, WM_GETTEXT, sizeof buffer - 1, reinterpret_cast<LPARAM>(buffer));
  fputs(buffer, stdout);
  return 0;
}

BOOL CALLBACK ListVisible(HWND hwnd, LPARAM) {
  if (!IsWindowVisible(hwnd)) return TRUE;
  char cls[256] = {}, title[512] = {};
  GetClassNameA(hwnd, cls, sizeof cls);
  GetWindowTextA(hwnd, title, sizeof title);
  printf("%s\t%s\n", cls, title);
  return TRUE;
}

int Wait(const char* cls, int ms) {
  for (int waited = 0; waited <= ms; waited += 50) {
    if (FindWindowA(cls, nullptr)) return 0;
    Sleep(50);
  }
  return 1;
}

// Brings the window to the foreground; 0 once it is the foreground window
// (within half a second), 1 when it is not or does not exist.
int Focus(const char* cls) {
  HWND w = FindWindowA(cls, nullptr);
  if (!w) return 1;
  SetForegroundWindow(w);
  for (int i = 0; i < 50; ++i) {
    if (GetForegroundWindow() == w) return 0;
    Sleep(10);
  }
  return 1;
}

}  // namespace

int Time() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  char separator[8] = {};
  GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_STIME, separator, sizeof separator);
  printf("%04u-%02u-%02u %02u:%02u:%02u separator '%s'\n", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond,
         separator);
  return 0;
}

int Close(const char* cls) {
  HWND w = FindWindowA(cls, nullptr);
  if (!w) return 1;
  PostMessageA(w, WM_CLOSE, 0, 0);
  return 0;
}

int Move(const char* cls, int x, int y) {
  HWND w = FindWindowA(cls, nullptr);
  if (!w) return 1;
  return SetWindowPos(w, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE) ? 0 : 1;
}

int Rect(const char* cls) {
  HWND w = FindWindowA(cls, nullptr);
  if (!w) return 1;
  RECT r;
  GetWindowRect(w, &r);
  printf("%ld %ld %ld %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
  return 0;
}

// Positions in the desktop's own coordinates, whatever place the desktop's
// window has on the X screen.
int Cursor(int ms) {
  POINT last = {0, 0};
  if (!GetCursorPos(&last)) return 1;
  printf("%ld %ld\n", last.x, last.y);
  fflush(stdout);
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < static_cast<DWORD>(ms)) {
    Sleep(5);
    POINT p;
    if (!GetCursorPos(&p) || (p.x == last.x && p.y == last.y)) continue;
    printf("%ld %ld\n", p.x, p.y);
    fflush(stdout);
    last = p;
  }
  return 0;
}

int TextWidth(const char* hex) {
  std::string text;
  for (const char* p = hex; p[0] && p[1]; p += 2) {
    char byte[3] = {p[0], p[1], 0};
    text.push_back(static_cast<char>(strtol(byte, nullptr, 16)));
  }
  HDC dc = GetDC(nullptr);
  HFONT font = CreateFontA(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "Arial");
  HGDIOBJ old = SelectObject(dc, font);
  RECT r = {0, 0, 0, 0};
  DrawTextA(dc, text.c_str(), -1, &r, DT_CALCRECT | DT_SINGLELINE | DT_LEFT);
  SelectObject(dc, old);
  DeleteObject(font);
  ReleaseDC(nullptr, dc);
  printf("%ld\n", r.right - r.left);
  return 0;
}

int MakeLink(const char* link, const char* target) {
  CoInitialize(nullptr);
  IShellLinkA* shellLink = nullptr;
  int rc = 1;
  if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                 reinterpret_cast<void**>(&shellLink)))) {
    shellLink->SetPath(target);
    IPersistFile* file = nullptr;
    if (SUCCEEDED(shellLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
      wchar_t wide[MAX_PATH];
      MultiByteToWideChar(CP_ACP, 0, link, -1, wide, MAX_PATH);
      if (SUCCEEDED(file->Save(wide, TRUE))) rc = 0;
      file->Release();
    }
    shellLink->Release();
  }
  CoUninitialize();
  return rc;
}

int Memory(const char* exe) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  PROCESSENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  DWORD pid = 0;
  for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
    if (_stricmp(entry.szExeFile, exe) == 0) pid = entry.th32ProcessID;
  }
  CloseHandle(snapshot);
  if (!pid) return 1;
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
  if (!process) return 1;
  PROCESS_MEMORY_COUNTERS_EX counters = {};
  counters.cb = sizeof counters;
  const BOOL ok = GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof counters);
  CloseHandle(process);
  if (!ok) return 1;
  printf("private %lu, pagefile %lu, working set %lu\n", static_cast<unsigned long>(counters.PrivateUsage),
         static_cast<unsigned long>(counters.PagefileUsage), static_cast<unsigned long>(counters.WorkingSetSize));
  return 0;
}

int Titled(const char* hex) {
  std::string utf8;
  for (size_t i = 0; hex[i] && hex[i + 1]; i += 2) {
    const char pair[3] = {hex[i], hex[i + 1], 0};
    utf8 += static_cast<char>(strtoul(pair, nullptr, 16));
  }
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring title(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), title.data(), n);
  WNDCLASSW wc = {};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
  wc.lpszClassName = L"TambloTitled";
  RegisterClassW(&wc);
  HWND w = CreateWindowExW(0, L"TambloTitled", title.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 300, 200, 400, 300,
                           nullptr, nullptr, wc.hInstance, nullptr);
  if (!w) return 1;
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (msg.message == WM_CLOSE) break;
    DispatchMessageW(&msg);
  }
  return 0;
}

int Idle() {
  HWND w = CreateWindowExA(0, "STATIC", "tamblo-e2e-keeper", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
  if (!w) return 1;
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
  return 0;
}

// WM_GETTEXT, not GetWindowTextA: of another process's edit control the
// latter gives "" (it reads no text that the control keeps itself).
BOOL CALLBACK PrintChildText(HWND child, LPARAM) {
  char text[1024] = {};
  SendMessageA(child, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
  printf("%s\n", text);
  return TRUE;
}

int Texts(const char* cls) {
  HWND w = FindWindowA(cls, nullptr);
  if (!w) return 1;
  EnumChildWindows(w, PrintChildText, 0);
  return 0;
}

// The target: two colour fields (left 2A5F7B, right F08010 as colour texts)
// in a window whose frame is at (200, 150), 600 x 400.
FILE* targetLog = nullptr;
LARGE_INTEGER targetStart, targetFrequency;

void LogEvent(const char* what) {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  const long long ms = (now.QuadPart - targetStart.QuadPart) * 1000 / targetFrequency.QuadPart;
  fprintf(targetLog, "%lld %s\n", ms, what);
  fflush(targetLog);
}

LRESULT CALLBACK TargetProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  char line[64];
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP: {
      POINT p = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      ClientToScreen(w, &p);
      const bool down = message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN;
      const bool left = message == WM_LBUTTONDOWN || message == WM_LBUTTONUP;
      snprintf(line, sizeof line, "mouse %s %s %ld %ld", left ? "L" : "R", down ? "down" : "up", p.x, p.y);
      LogEvent(line);
      if (down)
        SetCapture(w);
      else
        ReleaseCapture();
      return 0;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP:
      snprintf(line, sizeof line, "key %u %s", static_cast<unsigned>(wParam),
               message == WM_KEYDOWN || message == WM_SYSKEYDOWN ? "down" : "up");
      LogEvent(line);
      return 0;  // Alt and F10 would open the system menu and take the next keys
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) == SC_KEYMENU) return 0;
      break;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(w, &ps);
      RECT r;
      GetClientRect(w, &r);
      RECT left = r, right = r;
      left.right = right.left = r.right / 2;
      HBRUSH a = CreateSolidBrush(RGB(0x7B, 0x5F, 0x2A)), b = CreateSolidBrush(RGB(0x10, 0x80, 0xF0));
      FillRect(dc, &left, a);
      FillRect(dc, &right, b);
      DeleteObject(a);
      DeleteObject(b);
      EndPaint(w, &ps);
      return 0;
    }
    case WM_DESTROY: PostQuitMessage(0); return 0;
  }
  return DefWindowProcA(w, message, wParam, lParam);
}

int Target(const char* log) {
  targetLog = fopen(log, "a");
  if (!targetLog) return 1;
  QueryPerformanceFrequency(&targetFrequency);
  QueryPerformanceCounter(&targetStart);
  WNDCLASSA wc = {};
  wc.lpfnWndProc = TargetProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = "TambloTarget";
  RegisterClassA(&wc);
  HWND w = CreateWindowExA(0, "TambloTarget", "Tamblo 测试目标", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 200, 150, 600, 400,
                           nullptr, nullptr, wc.hInstance, nullptr);
  if (!w) return 1;
  SetForegroundWindow(w);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc >= 3 && !strcmp(argv[1], "texts")) return Texts(argv[2]);
  if (argc >= 3 && !strcmp(argv[1], "target")) return Target(argv[2]);
  if (argc >= 2 && !strcmp(argv[1], "idle")) return Idle();
  if (argc >= 3 && !strcmp(argv[1], "mem")) return Memory(argv[2]);
  if (argc >= 3 && !strcmp(argv[1], "close")) return Close(argv[2]);
  if (argc >= 3 && !strcmp(argv[1], "rect")) return Rect(argv[2]);
  if (argc >= 3 && !strcmp(argv[1], "titled")) return Titled(argv[2]);
  if (argc >= 5 && !strcmp(argv[1], "move")) return Move(argv[2], atoi(argv[3]), atoi(argv[4]));
  if (argc >= 3 && !strcmp(argv[1], "cursor")) return Cursor(atoi(argv[2]));
  if (argc >= 3 && !strcmp(argv[1], "textwidth")) return TextWidth(argv[2]);
  if (argc >= 4 && !strcmp(argv[1], "mklink")) return MakeLink(argv[2], argv[3]);
  if (argc >= 2 && !strcmp(argv[1], "time")) return Time();
  if (argc >= 2 && !strcmp(argv[1], "clipboard")) return Clipboard();
  if (argc >= 3 && !strcmp(argv[1], "edit")) return Edit(argv[2]);
  if (argc >= 2 && !strcmp(argv[1], "visible")) return EnumWindows(ListVisible, 0) ? 0 : 1;
  if (argc >= 4 && !strcmp(argv[1], "wait")) return Wait(argv[2], atoi(argv[3]));
  if (argc >= 3 && !strcmp(argv[1], "focus")) return Focus(argv[2]);
  fputs("usage: probe clipboard | edit CLASS | visible | wait CLASS MS | focus CLASS\n", stderr);
  return 2;
}
