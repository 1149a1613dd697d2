// Windows by title: the lookups of the 标题窗口 family and 定位窗口
// (FindWindowA, which ignores the case of letters), the title condition
// (a substring test that keeps it), and a window that has gone.
#include "contract.h"
#include "sysops/windows_processes.h"

namespace tamblo::contract {

namespace {

const char kTitle[] = "Tamblo Contract 窗口";
const char kLongTitle[] = "250 a, then NEEDLE";

enum class Call {
  FindWindowA,        // the window found is the one made, or none
  FindWindowExA,      // likewise
  WindowTitleExists,  // the result
  Hide,               // HideWindowByTitle: the window is hidden afterwards
  Close,              // FindWindowA, then WM_CLOSE: the window has gone
  RectOfGone,         // GetWindowRect of the window after it was destroyed
};

struct WindowCase {
  const char* name;
  const char* title;  // of the window made: kTitle, or kLongTitle for 250 "a" and "NEEDLE"
  Call call;
  const char* text;
  bool expected;
};

const WindowCase kCases[] = {
    {"FindWindowA: the exact title", kTitle, Call::FindWindowA, kTitle, true},
    {"FindWindowA ignores the case of ASCII letters", kTitle, Call::FindWindowA, "tamblo CONTRACT 窗口", true},
    {"FindWindowA: part of a title is no title", kTitle, Call::FindWindowA, "Contract 窗口", false},
    {"FindWindowA: a title with a blank more", kTitle, Call::FindWindowA, "Tamblo Contract 窗口 ", false},
    {"FindWindowExA ignores the case of ASCII letters", kTitle, Call::FindWindowExA, "TAMBLO contract 窗口", true},
    {"WindowTitleExists: a part of a title", kTitle, Call::WindowTitleExists, "Contract 窗", true},
    {"WindowTitleExists keeps the case of letters", kTitle, Call::WindowTitleExists, "contract 窗", false},
    {"WindowTitleExists: never the empty text", kTitle, Call::WindowTitleExists, "", false},
    {"WindowTitleExists sees the runner's own hidden window", kTitle, Call::WindowTitleExists, "F_ex", true},
    {"WindowTitleExists: the first 254 bytes of a long title", kLongTitle, Call::WindowTitleExists, "aaaaNEED", true},
    {"WindowTitleExists: not beyond them", kLongTitle, Call::WindowTitleExists, "NEEDLE", false},
    {"HideWindowByTitle in other letter case hides it", kTitle, Call::Hide, "TAMBLO CONTRACT 窗口", true},
    {"WM_CLOSE to the window found in other letter case closes it", kTitle, Call::Close, "tamblo contract 窗口", true},
    {"GetWindowRect of a window that has gone fails", kTitle, Call::RectOfGone, "", false},
};

}  // namespace

void RunWindowsContract(Desk& desk, Report& report) {
  const Desktop& p = desk.Desktop();
  for (const WindowCase& c : kCases) {
    const std::string what = std::string("windows: ") + c.name;
    const WindowHandle w = desk.MakeWindow(c.title == kLongTitle ? std::string(250, 'a') + "NEEDLE" : c.title);
    if (w == 0) {
      report.Check(false, what + ": the window could not be made");
      continue;
    }
    bool got = false;
    std::string seen;
    switch (c.call) {
      case Call::FindWindowA:
      case Call::FindWindowExA: {
        const WindowHandle found =
            c.call == Call::FindWindowA ? p.windows.FindWindowA(c.text) : p.windows.FindWindowExA(c.text);
        got = found == w;
        seen = found == 0 ? "no window" : found == w ? "the window" : "another window";
        break;
      }
      case Call::WindowTitleExists:
        got = WindowTitleExists(p, p.host.HostWindow(), c.text);
        seen = got ? "true" : "false";
        break;
      case Call::Hide:
        HideWindowByTitle(p, c.text);
        got = !desk.WindowVisible(w);
        seen = got ? "hidden" : "still visible";
        break;
      case Call::Close:
        if (WindowHandle found = p.windows.FindWindowA(c.text)) p.windows.SendMessageA(found, win::kWmClose, 0, 0);
        got = !desk.WindowExists(w);
        seen = got ? "closed" : "still there";
        break;
      case Call::RectOfGone: {
        desk.DestroyWindow(w);
        ScreenRect rect{-7, -7, -7, -7};
        got = p.windows.GetWindowRect(w, rect);
        seen = got ? "succeeded" : "failed";
        got = got || rect.left != -7;  // a failed call leaves the rectangle alone
        break;
      }
    }
    report.Check(got == c.expected, what + ": " + seen);
    if (desk.WindowExists(w)) desk.DestroyWindow(w);
  }
}

}  // namespace tamblo::contract
