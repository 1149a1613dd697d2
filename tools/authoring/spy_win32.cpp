// tamblo-spy.exe: a small always-on-top window that follows the cursor and
// shows what a script author needs to write a statement: the cursor's screen
// point, the colour under it as the runner writes colours, a magnified view
// of the pixels around it, the top-level window under it and the point
// relative to that window. Hotkeys copy ready statement lines (made by
// statement_lines.cpp) to the clipboard, and one starts a recording.
//
//   tamblo-spy.exe [--dir FOLDER] [--name NAME] [--gbk] [--until HOTKEY]
//
// Recordings are saved in FOLDER (default: the current folder) as NAME1.txt,
// NAME2.txt, ... (NAME default 录制; UTF-8, or code page 936 with --gbk),
// each package named after its file; CTRL+F11 (or --until) ends one.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "recorder.h"
#include "recording.h"
#include "statement_lines.h"
#include "actions/screen_colour.h"
#include "tools/input/encoding.h"
#include "tools/os/tool_error.h"
#include "tools/os/tool_platform.h"

namespace tamblo {
namespace {

constexpr int kZoom = 8;    // magnification
constexpr int kRadius = 5;  // pixels each side of the cursor's pixel
constexpr int kSpan = 2 * kRadius + 1;
constexpr int kOffset = 24;  // from the cursor to the window, so the cursor never covers it
constexpr int kWidth = 340, kHeight = 280;
constexpr UINT_PTR kTimer = 1;

enum HotkeyId { kMove = 1, kColour, kWindow, kWindowPoint, kCorner, kRecord, kQuit };

struct HotkeyDef {
  int id;
  UINT modifiers;
  UINT vk;
  const char* keys;
  const char* what;
};

// Ctrl+Alt with a letter: out of the way of the F-key hotkeys that scripts
// usually take (CTRL+F5, ALT+F12, F10) and of the runner's Alt+P.
const HotkeyDef kHotkeys[] = {
    {kMove, MOD_CONTROL | MOD_ALT, 'M', "Ctrl+Alt+M", "复制 鼠标移至"},
    {kColour, MOD_CONTROL | MOD_ALT, 'C', "Ctrl+Alt+C", "复制 点坐标颜色条件"},
    {kWindow, MOD_CONTROL | MOD_ALT, 'W', "Ctrl+Alt+W", "复制 标题窗口"},
    {kWindowPoint, MOD_CONTROL | MOD_ALT, 'L', "Ctrl+Alt+L", "复制 定位窗口+鼠标偏移"},
    {kCorner, MOD_CONTROL | MOD_ALT, 'R', "Ctrl+Alt+R", "矩形的角（按两次）：复制 范围"},
    {kRecord, MOD_CONTROL | MOD_ALT, 'E', "Ctrl+Alt+E", "开始录制"},
    {kQuit, MOD_CONTROL | MOD_ALT, 'X', "Ctrl+Alt+X", "退出"},
};

// The children whose text the window shows (and tests read, in this order).
enum Label { kPoint, kColourText, kTitle, kClass, kRelative, kStatus, kHelp, kLabels };

struct Sample {
  POINT cursor{};
  COLORREF colour = CLR_INVALID;
  HWND top = nullptr;
  std::string title, cls;
  POINT relative{};
};

struct Spy {
  HWND window = nullptr;
  HWND labels[kLabels] = {};
  HFONT font = nullptr;
  HDC zoomDc = nullptr;
  HBITMAP zoomBitmap = nullptr;
  Sample last;
  bool cornerMarked = false;
  POINT corner{};
  bool recording = false;
  // The folder and the name are UTF-8, as every path the tools take: from
  // the wide command line, since __argv holds the ANSI code page, which is
  // not 936 on every system and cannot hold every name on any.
  std::string folder = ".";
  std::string name = U8(u8"录制");
  bool gbk = false;
  std::string until = "CTRL+F11";  // code page 936, as the labels show it
  Hotkey stop;
  std::string refused;  // hotkeys another program holds
} spy;

// A UTF-8 path as a label shows it, in code page 936; as it is when it has
// a character code page 936 lacks.
std::string Shown(const std::string& utf8) {
  std::string gbk;
  size_t bad;
  return Utf8ToGbk(utf8, gbk, bad) ? gbk : utf8;
}

std::string Point(POINT p) { return "X" + std::to_string(p.x) + " Y" + std::to_string(p.y); }

Sample Take() {
  Sample s;
  GetCursorPos(&s.cursor);
  HDC screen = GetDC(nullptr);
  s.colour = GetPixel(screen, s.cursor.x, s.cursor.y);
  // The pixels around the cursor, for the magnified view.
  BitBlt(spy.zoomDc, 0, 0, kSpan, kSpan, screen, s.cursor.x - kRadius, s.cursor.y - kRadius, SRCCOPY);
  ReleaseDC(nullptr, screen);
  HWND under = WindowFromPoint(s.cursor);
  s.top = under ? GetAncestor(under, GA_ROOT) : nullptr;
  if (s.top == spy.window) s.top = nullptr;
  if (s.top) {
    char text[512] = {};
    GetWindowTextA(s.top, text, sizeof text);
    s.title = text;
    char cls[256] = {};
    GetClassNameA(s.top, cls, sizeof cls);
    s.cls = cls;
    RECT r;
    GetWindowRect(s.top, &r);
    s.relative = {s.cursor.x - r.left, s.cursor.y - r.top};
  }
  return s;
}

void SetLabel(Label which, const std::string& text) {
  char old[1024] = {};
  GetWindowTextA(spy.labels[which], old, sizeof old);
  if (text != old) SetWindowTextA(spy.labels[which], text.c_str());  // no flicker when nothing changed
}

void Show(const Sample& s) {
  SetLabel(kPoint, "屏幕坐标：" + Point(s.cursor));
  SetLabel(kColourText,
           "颜色：" + (s.colour == CLR_INVALID ? std::string("（读不出）") : ColourText(s.colour)) + "（蓝绿红）");
  SetLabel(kTitle, "窗口：" + (s.top ? s.title : std::string("（无）")));
  SetLabel(kClass, "类名：" + (s.top ? s.cls : std::string("（无）")));
  SetLabel(kRelative, "窗口内：" + (s.top ? Point(s.relative) : std::string("（无）")));
}

// Keeps the window beside the cursor, on the cursor's monitor, flipping to
// the other side near an edge.
void Follow(POINT cursor) {
  MONITORINFO mi = {};
  mi.cbSize = sizeof mi;
  GetMonitorInfoA(MonitorFromPoint(cursor, MONITOR_DEFAULTTONEAREST), &mi);
  const RECT& area = mi.rcMonitor;
  int x = cursor.x + kOffset, y = cursor.y + kOffset;
  if (x + kWidth > area.right) x = cursor.x - kOffset - kWidth;
  if (y + kHeight > area.bottom) y = cursor.y - kOffset - kHeight;
  if (x < area.left) x = area.left;
  if (y < area.top) y = area.top;
  SetWindowPos(spy.window, HWND_TOPMOST, x, y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
  // A window that becomes the foreground window can be raised over a
  // top-most one by the display (seen under Wine, where the system still
  // takes the spy for the top one and so ignores HWND_TOPMOST): step out of
  // the top-most band and back in whenever the foreground window changes.
  static HWND foreground = nullptr;
  if (GetForegroundWindow() != foreground) {
    foreground = GetForegroundWindow();
    SetWindowPos(spy.window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
    SetWindowPos(spy.window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
  }
}

bool CopyText(const std::string& text) {
  for (int attempt = 0; attempt < 20; ++attempt) {
    if (OpenClipboard(spy.window)) {
      EmptyClipboard();
      HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, text.size() + 1);
      bool ok = false;
      if (memory) {
        char* bytes = static_cast<char*>(GlobalLock(memory));
        memcpy(bytes, text.c_str(), text.size() + 1);
        GlobalUnlock(memory);
        ok = SetClipboardData(CF_TEXT, memory) != nullptr;
        if (!ok) GlobalFree(memory);
      }
      CloseClipboard();
      return ok;
    }
    Sleep(25);
  }
  return false;
}

void Copy(const StatementLine& line) {
  if (!line.ok) {
    SetLabel(kStatus, "没有复制：" + line.text);
    return;
  }
  if (!CopyText(line.text)) {
    SetLabel(kStatus, "没有复制：剪贴板被其他程序占用");
    return;
  }
  std::string shown = line.text;
  for (size_t at; (at = shown.find("\r\n")) != std::string::npos;) shown.replace(at, 2, " / ");
  SetLabel(kStatus, "已复制：" + shown);
}

void RegisterHotkeys(bool on) {
  spy.refused.clear();
  for (const HotkeyDef& h : kHotkeys) {
    if (!on) {
      UnregisterHotKey(spy.window, h.id);
    } else if (!RegisterHotKey(spy.window, h.id, h.modifiers, h.vk)) {
      spy.refused += std::string(spy.refused.empty() ? "" : "、") + h.keys;
    }
  }
  if (on && !spy.refused.empty()) SetLabel(kStatus, "热键被其他程序占用：" + spy.refused);
}

// The first NAMEn.txt that does not exist in the folder.
std::string NextRecordingPath() {
  for (int n = 1;; ++n) {
    const std::string path = spy.folder + "\\" + spy.name + std::to_string(n) + ".txt";
    if (!PathExists(path)) return path;
  }
}

// A ToolError's message (UTF-8) as a label shows it (code page 936).
std::string Said(const ToolError& e) {
  std::string message;
  size_t bad;
  return Utf8ToGbk(e.what(), message, bad) ? message : std::string(e.what());
}

void Record() {
  // The output is opened first: a missing or read-only folder is said
  // before anything is recorded, not after.
  std::optional<RecordingOutput> output;
  try {
    output.emplace(OpenRecordingOutput(NextRecordingPath(), spy.gbk, false));
  } catch (const ToolError& e) {
    SetLabel(kStatus, "不能录制：" + Said(e));
    return;
  }
  spy.recording = true;
  // While recording, the spy's own hotkeys are keys like any other.
  RegisterHotkeys(false);
  SetLabel(kStatus, "录制中……按 " + spy.until + " 停止");
  try {
    const std::vector<InputEvent> events = RecordDesktop(spy.stop, [] {});
    const RecordedPackage recorded = output->Save(events, RecordingOptions());
    std::string status = "已保存 " + Shown(output->Path()) + "（" + std::to_string(recorded.statements) + " 行语句）";
    if (!recorded.leftOut.empty()) status += "；未录下 " + std::to_string(recorded.leftOut.size()) + " 种";
    SetLabel(kStatus, status);
  } catch (const ToolError& e) {
    SetLabel(kStatus, "录制失败：" + Said(e));
  }
  spy.recording = false;
  RegisterHotkeys(true);
}

void OnHotkey(int id) {
  const Sample s = Take();
  Show(s);
  switch (id) {
    case kMove: Copy(MoveToLine(s.cursor.x, s.cursor.y)); break;
    case kColour: Copy(PointColourLine(s.cursor.x, s.cursor.y, s.colour)); break;
    case kWindow: Copy(s.top ? WindowLine(s.title) : StatementLine{false, "光标下没有窗口"}); break;
    case kWindowPoint:
      Copy(s.top ? WindowPointLines(s.title, s.relative.x, s.relative.y) : StatementLine{false, "光标下没有窗口"});
      break;
    case kCorner:
      if (!spy.cornerMarked) {
        spy.cornerMarked = true;
        spy.corner = s.cursor;
        SetLabel(kStatus, "矩形的第一个角：" + Point(s.cursor) + "；到对角再按 Ctrl+Alt+R");
      } else {
        spy.cornerMarked = false;
        Copy(RangeLine(spy.corner.x, spy.corner.y, s.cursor.x, s.cursor.y));
      }
      break;
    case kRecord: Record(); break;
    case kQuit: DestroyWindow(spy.window); break;
  }
}

void Paint(HWND w) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(w, &ps);
  const int left = 8, top = 8;
  // The magnified pixels, the cursor's pixel framed in the middle.
  StretchBlt(dc, left, top, kSpan * kZoom, kSpan * kZoom, spy.zoomDc, 0, 0, kSpan, kSpan, SRCCOPY);
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 255));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  Rectangle(dc, left + kRadius * kZoom - 1, top + kRadius * kZoom - 1, left + (kRadius + 1) * kZoom + 1,
            top + (kRadius + 1) * kZoom + 1);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
  SelectObject(dc, GetStockObject(BLACK_PEN));
  Rectangle(dc, left - 1, top - 1, left + kSpan * kZoom + 1, top + kSpan * kZoom + 1);
  SelectObject(dc, oldBrush);
  // The swatch.
  const RECT swatch = {left, top + kSpan * kZoom + 6, left + kSpan * kZoom, top + kSpan * kZoom + 30};
  HBRUSH brush = CreateSolidBrush(spy.last.colour == CLR_INVALID ? RGB(128, 128, 128) : spy.last.colour);
  FillRect(dc, &swatch, brush);
  DeleteObject(brush);
  FrameRect(dc, &swatch, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EndPaint(w, &ps);
}

LRESULT CALLBACK SpyProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TIMER: {
      spy.last = Take();
      Follow(spy.last.cursor);
      Show(spy.last);
      const RECT view = {0, 0, 8 + kSpan * kZoom + 2, kHeight};
      InvalidateRect(w, &view, FALSE);
      return 0;
    }
    case WM_HOTKEY:
      if (!spy.recording) OnHotkey(static_cast<int>(wParam));
      return 0;
    case WM_PAINT: Paint(w); return 0;
    case WM_NCHITTEST: return HTTRANSPARENT;  // clicks go to what lies below
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_DESTROY: PostQuitMessage(0); return 0;
  }
  return DefWindowProcA(w, message, wParam, lParam);
}

std::string HelpText() {
  std::string help;
  for (const HotkeyDef& h : kHotkeys) {
    help += std::string(h.keys) + "  " + h.what;
    if (h.id == kRecord) help += "（" + spy.until + " 停止）";
    help += "\r\n";
  }
  return help;
}

}  // namespace
}  // namespace tamblo

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  using namespace tamblo;
  const std::vector<std::string> args = ToolArguments(__argc, __argv);
  const int argc = static_cast<int>(args.size());
  for (int i = 1; i < argc; ++i) {
    const std::string& a = args[static_cast<size_t>(i)];
    if (a == "--dir" && i + 1 < argc) {
      spy.folder = args[static_cast<size_t>(++i)];
    } else if (a == "--name" && i + 1 < argc) {
      spy.name = args[static_cast<size_t>(++i)];
    } else if (a == "--gbk") {
      spy.gbk = true;
    } else if (a == "--until" && i + 1 < argc) {
      spy.until = Shown(args[static_cast<size_t>(++i)]);
    } else {
      MessageBoxA(nullptr, "用法：tamblo-spy.exe [--dir 文件夹] [--name 文件名] [--gbk] [--until 热键]",
                  "Tamblo 取点器", MB_OK);
      return 2;
    }
  }
  if (!ParseHotkey(spy.until, spy.stop)) {
    MessageBoxA(nullptr, ("--until " + spy.until + " 不是热键（例如 CTRL+F11）").c_str(), "Tamblo 取点器", MB_OK);
    return 2;
  }
  WNDCLASSA wc = {};
  wc.lpfnWndProc = SpyProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  wc.lpszClassName = "TambloSpy";
  RegisterClassA(&wc);
  spy.window = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, "TambloSpy", "Tamblo 取点器",
                               WS_POPUP | WS_BORDER, 0, 0, kWidth, kHeight, nullptr, nullptr, instance, nullptr);
  if (!spy.window) return 1;
  spy.font = CreateFontA(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                         CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "MS Shell Dlg");
  // Five lines beside the magnified view; the status and the hotkeys below it.
  const int textLeft = 8 + kSpan * kZoom + 10, textWidth = kWidth - textLeft - 6;
  const int below = 8 + kSpan * kZoom + 36;
  for (int i = 0; i < kLabels; ++i) {
    RECT r = {textLeft, 8 + i * 18, textLeft + textWidth, 8 + i * 18 + 16};
    if (i == kStatus) r = {8, below, kWidth - 8, below + 30};
    if (i == kHelp) r = {8, below + 34, kWidth - 8, kHeight - 4};
    spy.labels[i] = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, r.left, r.top,
                                    r.right - r.left, r.bottom - r.top, spy.window,
                                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(100 + i)), instance, nullptr);
    SendMessageA(spy.labels[i], WM_SETFONT, reinterpret_cast<WPARAM>(spy.font), FALSE);
  }
  SetWindowTextA(spy.labels[kHelp], HelpText().c_str());
  HDC screen = GetDC(nullptr);
  spy.zoomDc = CreateCompatibleDC(screen);
  spy.zoomBitmap = CreateCompatibleBitmap(screen, kSpan, kSpan);
  SelectObject(spy.zoomDc, spy.zoomBitmap);
  ReleaseDC(nullptr, screen);
  RegisterHotkeys(true);
  if (spy.refused.empty()) SetLabel(kStatus, "把光标移到要取的点上，按热键复制语句");
  spy.last = Take();
  Follow(spy.last.cursor);
  Show(spy.last);
  ShowWindow(spy.window, SW_SHOWNOACTIVATE);
  SetTimer(spy.window, kTimer, 40, nullptr);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  RegisterHotkeys(false);
  DeleteDC(spy.zoomDc);
  DeleteObject(spy.zoomBitmap);
  DeleteObject(spy.font);
  return 0;
}
