// Tests of the real Win32 layer, run under Wine: screen colours against a
// window this test paints, windows this test creates, and a notepad
// process found and terminated. Prints one line per check; the exit code is
// the number of failed checks.
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include "actions/screen_colour.h"
#include "sysops/files.h"
#include "sysops/power.h"
#include "platform/win32/lean_runtime.h"
#include "platform/win32/win32_platform.h"
#include "sysops/windows_processes.h"

namespace {

int g_failed = 0;

void Check(bool ok, const char* what) {
  printf("%s: %s\n", ok ? "ok" : "FAIL", what);
  if (!ok) ++g_failed;
  fflush(stdout);
}

void Pump(int ms) {
  const DWORD end = GetTickCount() + static_cast<DWORD>(ms);
  MSG msg;
  while (static_cast<int>(end - GetTickCount()) > 0) {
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
    HDC dc = BeginPaint(hwnd, &ps);
    RECT r;
    GetClientRect(hwnd, &r);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc, &r, red);
    DeleteObject(red);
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
  wc.lpszClassName = proc == PaintProc ? "TamblopPaint" : "TamblopPlain";
  RegisterClassA(&wc);
  HWND w = CreateWindowExA(WS_EX_TOPMOST, wc.lpszClassName, title, WS_POPUP | WS_VISIBLE, x, y, 60, 40, nullptr,
                           nullptr, wc.hInstance, nullptr);
  UpdateWindow(w);
  return w;
}

void ScreenColourChecks(tamblo::Win32Platform& platform) {
  HWND w = MakeWindow("tamblo paint", PaintProc, 300, 200);
  Pump(600);
  POINT origin = {0, 0};
  ClientToScreen(w, &origin);
  Check(tamblo::ScreenPixelHex(platform, origin.x + 1, origin.y + 1) == "0000FF", "ScreenPixelHex reads red as 0000FF");
  Check(tamblo::ScreenPixelHex(platform, origin.x + 7, origin.y + 3) == "FF0000",
        "ScreenPixelHex reads blue as FF0000");
  Check(tamblo::ScreenPixelHex(platform, -5, -5) == "FFFFFFFF", "a point off the screen reads FFFFFFFF");
  tamblo::FoundColor found;
  bool ok = tamblo::FindColorOnScreen(platform, 0, 0, 1280, 1024, "FF0000", 1, found);
  Check(ok && found.FoundColorX == origin.x + 7 && found.FoundColorY == origin.y + 3,
        "FindColorOnScreen finds the blue pixel over the whole screen");
  ok = tamblo::FindColorOnScreen(platform, origin.x + 10, 0, 1280, 1024, "0000FF", 1, found);
  Check(ok && found.FoundColorX == origin.x + 10 && found.FoundColorY == origin.y,
        "the first red point of the first column that has one");
  // The captured search and the per-point reference agree around the window.
  tamblo::FoundColor a{-1, -1}, b{-1, -1};
  const char* colours[] = {"0000FF", "FF0000", "FFFFFFFF", "123456"};
  bool agree = true;
  for (const char* colour : colours) {
    const bool ra =
        tamblo::FindColorOnScreen(platform, origin.x - 20, origin.y - 10, origin.x + 70, origin.y + 50, colour, 3, a);
    const bool rb = tamblo::FindColorOnScreenPerPoint(platform, origin.x - 20, origin.y - 10, origin.x + 70,
                                                      origin.y + 50, colour, 3, b);
    agree = agree && ra == rb && a.FoundColorX == b.FoundColorX && a.FoundColorY == b.FoundColorY;
  }
  Check(agree, "captured and per-point searches agree on the painted window");
  const bool edge = tamblo::FindColorOnScreen(platform, 1270, 1014, 1290, 1034, "FFFFFFFF", 1, found);
  Check(edge && found.FoundColorX == 1270 && found.FoundColorY == 1024, "off-screen points at the edge read FFFFFFFF");
  DestroyWindow(w);
}

LRESULT CALLBACK PlainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

void WindowChecks(tamblo::Win32Platform& platform) {
  HWND w = MakeWindow("测试窗口 tamblo", PlainProc, 100, 100);
  Pump(200);
  tamblo::HideWindowByTitle(platform, "测试窗口 tamblo");
  Check(!IsWindowVisible(w), "HideWindowByTitle hides the window");
  tamblo::ShowWindowByTitle(platform, "测试窗口 tamblo");
  Check(IsWindowVisible(w) != 0, "ShowWindowByTitle shows it again");
  tamblo::HideWindowByTitle(platform, "测试窗口");
  Check(IsWindowVisible(w) != 0, "a partial title is no exact title");
  Check(tamblo::WindowTitleExists(platform, platform.HostWindow(), "窗口 tam"), "WindowTitleExists finds a part");
  Check(!tamblo::WindowTitleExists(platform, platform.HostWindow(), ""), "never for an empty text");
  Check(tamblo::WindowTitleExists(platform, platform.HostWindow(), "F_ex"), "the runner's own hidden window counts");
  tamblo::MinimizeWindowByTitle(platform, "测试窗口 tamblo");
  Pump(300);
  Check(IsIconic(w) != 0, "MinimizeWindowByTitle minimizes it");
  DestroyWindow(w);
}

void ProcessChecks(tamblo::Win32Platform& platform) {
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  char command[] = "notepad.exe";
  if (!CreateProcessA(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    Check(false, "notepad starts");
    return;
  }
  WaitForInputIdle(pi.hProcess, 10000);
  Check(tamblo::ProcessExists(platform, "NOTEPAD.EXE"), "ProcessExists finds notepad, in any case");
  Check(!tamblo::ProcessExists(platform, "notepad"), "not without its extension");
  Check(tamblo::KillProcessByName(platform, "notepad.exe"), "KillProcessByName terminates it");
  Check(WaitForSingleObject(pi.hProcess, 10000) == WAIT_OBJECT_0, "the process has ended");
  Check(!tamblo::ProcessExists(platform, "notepad.exe"), "and is gone from the list");
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void Touch(const std::string& path) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
}

void FileChecks(tamblo::Win32Platform& platform) {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const std::string dir = std::string(temp) + "tamblo-files-test";
  CreateDirectoryA(dir.c_str(), nullptr);
  const std::string plain = dir + "\\plain.txt";
  Touch(plain);
  Touch(dir + "\\a.log");
  Touch(dir + "\\b.log");
  Touch(dir + "\\keep.txt");
  Check(tamblo::DeleteFiles(platform, plain, "", tamblo::kMustBeFile, tamblo::kFileDelete) && !Exists(plain),
        "DeleteFiles deletes a plain file (to the trash)");
  Check(!tamblo::DeleteFiles(platform, dir + "\\*.log", "", tamblo::kMustBeFile, tamblo::kFileDelete) &&
            !Exists(dir + "\\a.log") && !Exists(dir + "\\b.log") && Exists(dir + "\\keep.txt"),
        "a wildcard deletes every match and reports false");
  Check(!tamblo::DeleteFiles(platform, dir, "", tamblo::kMustBeFile, tamblo::kFileDelete) && Exists(dir),
        "a directory path without a wildcard deletes nothing");

  // A shortcut made here, resolved by ResolveShortcut.
  const std::string target = dir + "\\keep.txt";
  const std::string link = dir + "\\keep.lnk";
  IShellLinkA* shellLink = nullptr;
  bool saved = false;
  if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                 reinterpret_cast<void**>(&shellLink)))) {
    shellLink->SetPath(target.c_str());
    IPersistFile* file = nullptr;
    if (SUCCEEDED(shellLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
      wchar_t wide[MAX_PATH];
      MultiByteToWideChar(CP_ACP, 0, link.c_str(), -1, wide, MAX_PATH);
      saved = SUCCEEDED(file->Save(wide, TRUE));
      file->Release();
    }
    shellLink->Release();
  }
  Check(saved, "a shortcut is saved");
  std::string resolved;
  tamblo::ResolveShortcut(platform, link, resolved);
  Check(_stricmp(resolved.c_str(), target.c_str()) == 0, ("ResolveShortcut gives its target: " + resolved).c_str());
  tamblo::ResolveShortcut(platform, dir + "\\none.lnk", resolved);
  Check(resolved == "unable to resolve link", "a missing shortcut gives \"unable to resolve link\"");
}

void PrivilegeChecks(tamblo::Win32Platform& platform) {
  Check(tamblo::SetNamedPrivilege(platform, "SeShutdownPrivilege", true),
        "SetNamedPrivilege switches the privilege on");
  Check(tamblo::SetNamedPrivilege(platform, "SeShutdownPrivilege", false), "and off again");
  Check(!tamblo::SetNamedPrivilege(platform, "SeNoSuchPrivilege", true), "an unknown privilege name fails");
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
    s.reserve(s.max_size() + 1);
  } catch (const std::exception& e) {
    message = e.what();
  }
  Check(message == "basic_string::_M_create", ("a length error names its place: " + message).c_str());
  // Past the allocator's limit: bad_alloc, and past what a size can count: bad_array_new_length.
  const auto allocationError = [](size_t count) {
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
  Check(allocationError(0x20000000) == 1, "an allocation over the limit is std::bad_alloc");
  Check(allocationError(0x40000000) == 2, "and one no size can hold is std::bad_array_new_length");
  char out[8];
  const size_t n = tamblo::FormatLibraryMessage(out, sizeof out, "%s=%zu%%", "abcd", static_cast<size_t>(42));
  Check(n == 7 && std::string(out) == "abcd=42", "a message is cut to its buffer and stays terminated");
  tamblo::FormatLibraryMessage(out, sizeof out, "%d%zu", static_cast<size_t>(0));
  Check(std::string(out) == "%d0", "an unknown conversion is kept as written");
}

}  // namespace

int main() {
  CoInitialize(nullptr);
  tamblo::Win32Platform platform(GetModuleHandleA(nullptr));
  if (!platform.CreateHostWindow()) {
    puts("FAIL: host window");
    return 1;
  }
  ScreenColourChecks(platform);
  WindowChecks(platform);
  ProcessChecks(platform);
  FileChecks(platform);
  PrivilegeChecks(platform);
  LeanRuntimeChecks();
  printf("%d failed\n", g_failed);
  return g_failed;
}
