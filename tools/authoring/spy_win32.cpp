// tamblo-spy.exe: a small always-on-top window that shows what a script
// author needs to write a statement: the cursor's screen point, the colour
// under it as the runner writes colours, a magnified view of the pixels
// around it, the top-level window under it (title, class, position, size,
// process) and the point relative to that window. Hotkeys copy ready
// statement lines (made by statement_lines.cpp) to the clipboard, freeze the
// display, and start a recording.
//
// It is never in the way of what it measures: it keeps to a corner of the
// cursor's screen away from the cursor and from every point it has copied a
// line for (a script reading a colour there, or clicking there, meets the
// screen, not the spy), jumping to another corner when the cursor comes
// near, and clicks pass through it to the windows below. Frozen, it holds
// still and takes the mouse: it can then be moved by its caption, its
// fields selected and copied, and closed with its button.
//
//   tamblo-spy.exe [--dir FOLDER] [--name NAME] [--gbk] [--until HOTKEY]
//
// Recordings are saved in FOLDER (default: the current folder) as NAME1.txt,
// NAME2.txt, ... (NAME default 录制; UTF-8, or code page 936 with --gbk),
// each package named after its file; CTRL+F11 (or --until) ends one.
// A second spy brings the first to the front, which says so, and exits.
#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <optional>
#include <set>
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
constexpr int kClientWidth = 380, kClientHeight = 400;
// The room kept between the spy and the cursor or a copied point: the
// magnified view's reach and more, so neither a colour read nor a click
// there nor a little movement around it meets the spy.
constexpr int kKeepOut = 96;
constexpr size_t kMarkedPoints = 32;  // the copied points the spy keeps away from
constexpr UINT_PTR kTimer = 1;
constexpr UINT kAnotherSpy = WM_APP + 1;  // posted by a second spy that is exiting
const char kSingleSpy[] = "Tamblo-spy-single-instance";

enum HotkeyId {
  kMove = 1,
  kColour,
  kWindow,
  kWindowPoint,
  kCorner,
  kRangeColour,
  kWindowExists,
  kProcessExists,
  kKillProcess,
  kFreeze,
  kRecord,
  kQuit
};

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
    {kRangeColour, MOD_CONTROL | MOD_ALT, 'G', "Ctrl+Alt+G", "复制 在上个矩形里找这点颜色"},
    {kWindowExists, MOD_CONTROL | MOD_ALT, 'T', "Ctrl+Alt+T", "复制 存在窗口标题条件"},
    {kProcessExists, MOD_CONTROL | MOD_ALT, 'N', "Ctrl+Alt+N", "复制 存在进程条件"},
    {kKillProcess, MOD_CONTROL | MOD_ALT, 'K', "Ctrl+Alt+K", "复制 结束进程"},
    {kFreeze, MOD_CONTROL | MOD_ALT, 'F', "Ctrl+Alt+F", "冻结／继续（冻结时可拖动、选取、关闭）"},
    {kRecord, MOD_CONTROL | MOD_ALT, 'E', "Ctrl+Alt+E", "开始录制"},
    {kQuit, MOD_CONTROL | MOD_ALT, 'X', "Ctrl+Alt+X", "退出"},
};

// The children whose text the window shows (and tests read, in this order).
enum Label { kPoint, kColourText, kTitle, kClass, kRelative, kPlace, kProcess, kStatus, kHelp, kLabels };

struct Sample {
  POINT cursor{};
  COLORREF colour = CLR_INVALID;
  HWND top = nullptr;
  std::string title, cls;  // code page 936 ("?" for a character it lacks: shown, never copied)
  std::string utf8Title;   // the title whole, from its wide form
  RECT rect{};
  DWORD pid = 0;
  std::string utf8Exe;  // the process's executable file name
  POINT relative{};
  RECT zoomInside{};  // the cells of the magnified view that are on a screen
};

struct Spy {
  HWND window = nullptr;
  HWND labels[kLabels] = {};
  HFONT font = nullptr;
  HDC zoomDc = nullptr;
  HBITMAP zoomBitmap = nullptr;
  Sample last;
  bool frozen = false;
  bool cornerMarked = false;
  POINT corner{};
  bool rectangleMarked = false;  // the last two corners, for Ctrl+Alt+G
  POINT rectangle[2] = {};
  std::vector<POINT> marked;  // points lines were copied for: the spy keeps off them
  std::set<HWND> shown;       // the visible top-level windows at the last look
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
  DWORD exePid = 0;     // the process whose name utf8Exe holds
  std::string exeName;
} spy;

// A UTF-8 path as a label shows it, in code page 936; as it is when it has
// a character code page 936 lacks.
std::string Shown(const std::string& utf8) {
  std::string gbk;
  size_t bad;
  return Utf8ToGbk(utf8, gbk, bad) ? gbk : utf8;
}

std::string Point(POINT p) { return "X" + std::to_string(p.x) + " Y" + std::to_string(p.y); }

std::string Utf8OfWide(const std::wstring& wide) {
  std::string utf8(wide.size() * 3, '\0');
  utf8.resize(static_cast<size_t>(WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                                      utf8.data(), static_cast<int>(utf8.size()), nullptr, nullptr)));
  return utf8;
}

// The executable file name of a process, as the runner's process
// statements compare it (the snapshot's name), UTF-8.
std::string ExeOfProcess(DWORD pid) {
  if (pid == spy.exePid) return spy.exeName;
  std::string name;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot != INVALID_HANDLE_VALUE) {
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
      if (entry.th32ProcessID == pid) {
        std::wstring exe = entry.szExeFile;
        const size_t slash = exe.find_last_of(L"\\/:");
        name = Utf8OfWide(slash == std::wstring::npos ? exe : exe.substr(slash + 1));
        break;
      }
    }
    CloseHandle(snapshot);
  }
  spy.exePid = pid;
  spy.exeName = name;
  return name;
}

// The virtual screen: every monitor.
RECT VirtualScreen() {
  const int x = GetSystemMetrics(SM_XVIRTUALSCREEN), y = GetSystemMetrics(SM_YVIRTUALSCREEN);
  return {x, y, x + GetSystemMetrics(SM_CXVIRTUALSCREEN), y + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

Sample Take() {
  Sample s;
  GetCursorPos(&s.cursor);
  HDC screen = GetDC(nullptr);
  s.colour = GetPixel(screen, s.cursor.x, s.cursor.y);
  // The pixels around the cursor, for the magnified view: only those on a
  // screen are copied (a copy reaching past the edge comes out black or
  // shifted under Wine); the others are drawn as beyond the edge.
  const RECT screenRect = VirtualScreen();
  const RECT around = {s.cursor.x - kRadius, s.cursor.y - kRadius, s.cursor.x + kRadius + 1, s.cursor.y + kRadius + 1};
  RECT inside{};
  if (IntersectRect(&inside, &around, &screenRect)) {
    BitBlt(spy.zoomDc, inside.left - around.left, inside.top - around.top, inside.right - inside.left,
           inside.bottom - inside.top, screen, inside.left, inside.top, SRCCOPY);
    s.zoomInside = {inside.left - around.left, inside.top - around.top, inside.right - around.left,
                    inside.bottom - around.top};
  }
  ReleaseDC(nullptr, screen);
  HWND under = WindowFromPoint(s.cursor);
  s.top = under ? GetAncestor(under, GA_ROOT) : nullptr;
  if (s.top == spy.window) s.top = nullptr;
  if (s.top) {
    // The whole title, from its wide form: GetWindowTextA would cut a long
    // title in the middle of a character and turn what code page 936 lacks
    // into "?", which the copied line would then look for.
    const int length = GetWindowTextLengthW(s.top);
    std::wstring wide(static_cast<size_t>(std::max(length, 0)) + 1, L'\0');
    wide.resize(static_cast<size_t>(GetWindowTextW(s.top, wide.data(), length + 1)));
    s.utf8Title = Utf8OfWide(wide);
    std::string shown(wide.size() * 2 + 1, '\0');
    shown.resize(static_cast<size_t>(WideCharToMultiByte(936, 0, wide.data(), static_cast<int>(wide.size()),
                                                         shown.data(), static_cast<int>(shown.size()), "?", nullptr)));
    s.title = shown;
    char cls[256] = {};
    GetClassNameA(s.top, cls, sizeof cls);
    s.cls = cls;
    GetWindowRect(s.top, &s.rect);
    s.relative = {s.cursor.x - s.rect.left, s.cursor.y - s.rect.top};
    GetWindowThreadProcessId(s.top, &s.pid);
    s.utf8Exe = ExeOfProcess(s.pid);
  }
  return s;
}

void SetLabel(Label which, const std::string& text) {
  char old[2048] = {};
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
  SetLabel(kPlace, "窗口位置：" +
                       (s.top ? Point({s.rect.left, s.rect.top}) + " 宽" + std::to_string(s.rect.right - s.rect.left) +
                                    " 高" + std::to_string(s.rect.bottom - s.rect.top)
                              : std::string("（无）")));
  SetLabel(kProcess,
           "进程：" + (s.top ? Shown(s.utf8Exe) + " (" + std::to_string(s.pid) + ")" : std::string("（无）")));
}

bool Near(const RECT& r, POINT p) {
  return p.x >= r.left - kKeepOut && p.x < r.right + kKeepOut && p.y >= r.top - kKeepOut && p.y < r.bottom + kKeepOut;
}

// The place for the spy: where it is while it keeps clear of the cursor and
// of the copied points; otherwise the corner of the cursor's screen that
// does, farthest from the cursor (any corner farthest from it when none does).
POINT Place(POINT cursor) {
  RECT now;
  GetWindowRect(spy.window, &now);
  const int w = now.right - now.left, h = now.bottom - now.top;
  auto clear = [&](const RECT& r) {
    if (Near(r, cursor)) return false;
    for (const POINT& p : spy.marked) {
      if (Near(r, p)) return false;
    }
    return true;
  };
  MONITORINFO mi = {};
  mi.cbSize = sizeof mi;
  GetMonitorInfoA(MonitorFromPoint(cursor, MONITOR_DEFAULTTONEAREST), &mi);
  const RECT& area = mi.rcWork;
  if (clear(now) && now.left >= area.left && now.right <= area.right && now.top >= area.top &&
      now.bottom <= area.bottom)
    return {now.left, now.top};
  const POINT corners[] = {{area.right - w, area.top},
                           {area.left, area.top},
                           {area.right - w, area.bottom - h},
                           {area.left, area.bottom - h}};
  POINT best = corners[0];
  long bestDistance = -1;
  bool bestClear = false;
  for (const POINT& c : corners) {
    const RECT r = {c.x, c.y, c.x + w, c.y + h};
    const long dx = std::max({r.left - cursor.x, cursor.x - r.right, 0L});
    const long dy = std::max({r.top - cursor.y, cursor.y - r.bottom, 0L});
    const long distance = dx * dx + dy * dy;
    const bool isClear = clear(r);
    if ((isClear && !bestClear) || (isClear == bestClear && distance > bestDistance)) {
      best = c;
      bestDistance = distance;
      bestClear = isClear;
    }
  }
  return best;
}

BOOL CALLBACK NoteShown(HWND w, LPARAM into) {
  if (IsWindowVisible(w)) reinterpret_cast<std::set<HWND>*>(into)->insert(w);
  return TRUE;
}

// Keeps the spy on top. A window that opens, or becomes the foreground
// window, can be drawn over a top-most one by the display (seen under
// Wine, where the system still takes the spy for the top one and so
// ignores HWND_TOPMOST alone): the spy steps out of the top-most band and
// back in whenever a visible top-level window appears or the foreground
// window changes.
void KeepOnTop() {
  std::set<HWND> now;
  EnumWindows(NoteShown, reinterpret_cast<LPARAM>(&now));
  static HWND foreground = nullptr;
  bool appeared = GetForegroundWindow() != foreground;
  foreground = GetForegroundWindow();
  for (HWND w : now) {
    if (!spy.shown.count(w) && w != spy.window) appeared = true;
  }
  spy.shown = std::move(now);
  if (appeared) {
    SetWindowPos(spy.window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
    SetWindowPos(spy.window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
  }
}

// Following, the spy lets every click through to the windows below (a
// layered window that is transparent to the mouse, for every process, not
// only for windows of its own thread as HTTRANSPARENT is) and never takes
// the focus; frozen, it takes the mouse and can be activated.
void SetFrozen(bool frozen) {
  spy.frozen = frozen;
  LONG_PTR ex = GetWindowLongPtrA(spy.window, GWL_EXSTYLE);
  ex = frozen ? (ex & ~(WS_EX_TRANSPARENT | WS_EX_NOACTIVATE)) : (ex | WS_EX_TRANSPARENT | WS_EX_NOACTIVATE);
  SetWindowLongPtrA(spy.window, GWL_EXSTYLE, ex);
  SetWindowPos(spy.window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  SetWindowTextA(spy.window, frozen ? "Tamblo 取点器（已冻结）" : "Tamblo 取点器");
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

// A copied line's point: the spy keeps off it from now on.
void Mark(POINT p) {
  if (spy.marked.size() == kMarkedPoints) spy.marked.erase(spy.marked.begin());
  spy.marked.push_back(p);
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

StatementLine NoWindow() { return {false, "光标下没有窗口"}; }

void OnHotkey(int id) {
  // Frozen, the lines are those of the sample on display.
  const Sample s = spy.frozen ? spy.last : Take();
  if (!spy.frozen) Show(s);
  // A title or process name as a line holds it, or why none can.
  const StatementLine title = s.top ? ScriptName(s.utf8Title) : NoWindow();
  const StatementLine exe = !s.top              ? NoWindow()
                            : s.utf8Exe.empty() ? StatementLine{false, "读不出进程名"}
                                                : ScriptName(s.utf8Exe);
  auto with = [](const StatementLine& name, StatementLine (*make)(std::string_view)) {
    return name.ok ? make(name.text) : name;
  };
  switch (id) {
    case kMove:
      Mark(s.cursor);
      Copy(MoveToLine(s.cursor.x, s.cursor.y));
      break;
    case kColour:
      Mark(s.cursor);
      Copy(PointColourLine(s.cursor.x, s.cursor.y, s.colour));
      break;
    case kWindow: Copy(with(title, WindowLine)); break;
    case kWindowPoint:
      Mark(s.cursor);
      Copy(title.ok ? WindowPointLines(title.text, s.relative.x, s.relative.y) : title);
      break;
    case kWindowExists: Copy(with(title, WindowExistsLine)); break;
    case kProcessExists: Copy(with(exe, ProcessExistsLine)); break;
    case kKillProcess: Copy(with(exe, KillProcessLine)); break;
    case kCorner:
      Mark(s.cursor);
      if (!spy.cornerMarked) {
        spy.cornerMarked = true;
        spy.corner = s.cursor;
        SetLabel(kStatus, "矩形的第一个角：" + Point(s.cursor) + "；到对角再按 Ctrl+Alt+R");
      } else {
        spy.cornerMarked = false;
        spy.rectangleMarked = true;
        spy.rectangle[0] = spy.corner;
        spy.rectangle[1] = s.cursor;
        Copy(RangeLine(spy.corner.x, spy.corner.y, s.cursor.x, s.cursor.y));
      }
      break;
    case kRangeColour:
      if (!spy.rectangleMarked) {
        Copy({false, "还没有矩形：先在两个对角各按一次 Ctrl+Alt+R"});
        break;
      }
      Copy(RangeColourLine(spy.rectangle[0].x, spy.rectangle[0].y, spy.rectangle[1].x, spy.rectangle[1].y, s.colour));
      break;
    case kFreeze:
      SetFrozen(!spy.frozen);
      SetLabel(kStatus, spy.frozen ? "已冻结：可拖动标题栏、选取文字复制；Ctrl+Alt+F 继续" : "继续跟随光标");
      break;
    case kRecord:
      if (spy.frozen) SetFrozen(false);
      Record();
      break;
    case kQuit: DestroyWindow(spy.window); break;
  }
}

void Paint(HWND w) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(w, &ps);
  const int left = 8, top = 8;
  // The magnified pixels, the cursor's pixel framed in the middle.
  StretchBlt(dc, left, top, kSpan * kZoom, kSpan * kZoom, spy.zoomDc, 0, 0, kSpan, kSpan, SRCCOPY);
  // Cells beyond the screen's edge: grey, crossed, never a colour of the screen.
  const RECT& in = spy.last.zoomInside;
  HBRUSH beyond = CreateHatchBrush(HS_DIAGCROSS, RGB(96, 96, 96));
  SetBkColor(dc, RGB(200, 200, 200));
  for (int cy = 0; cy < kSpan; ++cy) {
    for (int cx = 0; cx < kSpan; ++cx) {
      if (cx >= in.left && cx < in.right && cy >= in.top && cy < in.bottom) continue;
      const RECT cell = {left + cx * kZoom, top + cy * kZoom, left + (cx + 1) * kZoom, top + (cy + 1) * kZoom};
      FillRect(dc, &cell, beyond);
    }
  }
  DeleteObject(beyond);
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
      KeepOnTop();
      if (spy.frozen) return 0;
      spy.last = Take();
      const POINT at = Place(spy.last.cursor);
      SetWindowPos(spy.window, HWND_TOPMOST, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
      Show(spy.last);
      const RECT view = {0, 0, 8 + kSpan * kZoom + 2, kClientHeight};
      InvalidateRect(w, &view, FALSE);
      return 0;
    }
    case WM_HOTKEY:
      if (!spy.recording) OnHotkey(static_cast<int>(wParam));
      return 0;
    case kAnotherSpy:
      SetLabel(kStatus, "又启动了一个取点器：这一个已经在运行，就用它");
      FlashWindow(w, TRUE);
      return 0;
    case WM_PAINT: Paint(w); return 0;
    case WM_MOUSEACTIVATE: return spy.frozen ? MA_ACTIVATE : MA_NOACTIVATE;
    case WM_CLOSE: DestroyWindow(w); return 0;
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
  // One spy: a second would get none of the hotkeys. It brings the first
  // to the front, which says that it was started again, and exits.
  HANDLE single = CreateMutexA(nullptr, FALSE, kSingleSpy);
  if (single && GetLastError() == ERROR_ALREADY_EXISTS) {
    for (int attempt = 0; attempt < 50; ++attempt) {
      if (HWND first = FindWindowA("TambloSpy", nullptr)) {
        ShowWindow(first, SW_SHOWNOACTIVATE);
        SetWindowPos(first, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
        SetForegroundWindow(first);
        PostMessageA(first, kAnotherSpy, 0, 0);
        return 3;
      }
      Sleep(100);  // the first is still starting
    }
    MessageBoxA(nullptr, "已经有一个 Tamblo 取点器在运行，但找不到它的窗口。", "Tamblo 取点器", MB_OK);
    return 3;
  }
  WNDCLASSA wc = {};
  wc.lpfnWndProc = SpyProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  wc.lpszClassName = "TambloSpy";
  RegisterClassA(&wc);
  // A caption and a close button: frozen, it is moved by the one and closed by the other.
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
  const DWORD exStyle = WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_NOACTIVATE;
  RECT outer = {0, 0, kClientWidth, kClientHeight};
  AdjustWindowRectEx(&outer, style, FALSE, exStyle);
  spy.window = CreateWindowExA(exStyle, "TambloSpy", "Tamblo 取点器", style, 0, 0, outer.right - outer.left,
                               outer.bottom - outer.top, nullptr, nullptr, instance, nullptr);
  if (!spy.window) return 1;
  SetLayeredWindowAttributes(spy.window, 0, 255, LWA_ALPHA);
  spy.font = CreateFontA(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                         CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "MS Shell Dlg");
  // Seven fields beside the magnified view; the status and the hotkeys
  // below it. The fields and the status are read-only edit controls, so
  // that, frozen, any of them can be selected and copied.
  const int textLeft = 8 + kSpan * kZoom + 10, textWidth = kClientWidth - textLeft - 6;
  const int below = 8 + 7 * 18 + 6;
  for (int i = 0; i < kLabels; ++i) {
    RECT r = {textLeft, 8 + i * 18, textLeft + textWidth, 8 + i * 18 + 16};
    if (i == kStatus) r = {8, below, kClientWidth - 8, below + 32};
    if (i == kHelp) r = {8, below + 36, kClientWidth - 8, kClientHeight - 4};
    const bool edit = i != kHelp;
    spy.labels[i] =
        CreateWindowExA(0, edit ? "EDIT" : "STATIC", "",
                        edit ? WS_CHILD | WS_VISIBLE | ES_READONLY | ES_AUTOHSCROLL | (i == kStatus ? ES_MULTILINE : 0)
                             : WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX,
                        r.left, r.top, r.right - r.left, r.bottom - r.top, spy.window,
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
  EnumWindows(NoteShown, reinterpret_cast<LPARAM>(&spy.shown));
  spy.last = Take();
  const POINT at = Place(spy.last.cursor);
  SetWindowPos(spy.window, HWND_TOPMOST, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
  Show(spy.last);
  ShowWindow(spy.window, SW_SHOWNOACTIVATE);
  // Without its freeze hotkey the spy could never be clicked: it starts frozen.
  if (spy.refused.find("Ctrl+Alt+F") != std::string::npos) SetFrozen(true);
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
  if (single) CloseHandle(single);
  return 0;
}
