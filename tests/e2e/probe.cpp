// A console helper for the end-to-end tests: reads what the runner changed
// on the Wine desktop. Texts are printed as the raw code page 936 bytes.
//   probe clipboard          CF_TEXT of the clipboard
//   probe edit CLASS         text of the Edit child of the first window of CLASS
//   probe visible            titles of visible top-level windows, one per line
//   probe wait CLASS MS      waits until a window of CLASS exists (exit 1 on timeout)
//   probe focus CLASS        brings the first window of CLASS to the foreground
//   probe time               the local time and the user's time separator
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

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

int Focus(const char* cls) {
  HWND w = FindWindowA(cls, nullptr);
  if (!w) return 1;
  SetForegroundWindow(w);
  HWND edit = FindWindowExA(w, nullptr, "Edit", nullptr);
  if (edit) SetFocus(edit);
  return 0;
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

int main(int argc, char** argv) {
  if (argc >= 2 && !strcmp(argv[1], "time")) return Time();
  if (argc >= 2 && !strcmp(argv[1], "clipboard")) return Clipboard();
  if (argc >= 3 && !strcmp(argv[1], "edit")) return Edit(argv[2]);
  if (argc >= 2 && !strcmp(argv[1], "visible")) return EnumWindows(ListVisible, 0) ? 0 : 1;
  if (argc >= 4 && !strcmp(argv[1], "wait")) return Wait(argv[2], atoi(argv[3]));
  if (argc >= 3 && !strcmp(argv[1], "focus")) return Focus(argv[2]);
  fputs("usage: probe clipboard | edit CLASS | visible | wait CLASS MS | focus CLASS\n", stderr);
  return 2;
}
