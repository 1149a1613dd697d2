/*
 * Shows message boxes and runs two windows built by hand, a splash and an information dialog, that
 * hold their caller until they are closed. Both follow one path: register the class, create the
 * window, hang a state object from the caller's stack on GWLP_USERDATA and enter the host's modal
 * loop with a flag from that state. Closing a window only raises the flag; the running method then
 * detaches the state, destroys the window and frees what it drew with.
 */
#include "platform/win32/win32_dialogs.h"

#include <windows.h>

#include <string>

#include "platform/information_dialog_contents.h"
#include "platform/win32/win32_host.h"
#include "platform/win32/win32_internal.h"

namespace tamblo {

namespace {

// A negative height asks Windows for the character height without internal leading, not the cell
// height. The caller owns the font and must delete it.
HFONT MakeFont(const char* face, int pixelHeight) {
  return CreateFontA(-pixelHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face);
}

// ---- splash window ----

constexpr char kSplashClass[] = "TF_js";
constexpr UINT_PTR kSplashTimer = 1;  // T_js

struct SplashState {
  std::string text;
  HFONT font = nullptr;
  bool closeRequested = false;
};

LRESULT CALLBACK SplashProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null while CreateWindowExA is still sending its messages and again once the state is detached,
  // so each use below is guarded.
  auto* state = reinterpret_cast<SplashState*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  switch (message) {
    case WM_TIMER:
      // T_jsTimer: close; the window's own modal loop then ends.
      if (wParam == kSplashTimer && state) {
        KillTimer(hwnd, kSplashTimer);
        state->closeRequested = true;
      }
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT client;
      GetClientRect(hwnd, &client);
      FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
      if (state) {
        HGDIOBJ old = SelectObject(dc, state->font);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        // L_js at left 5, top 13, one line; "&" underlines the next character.
        RECT r = {5, 13, client.right, client.bottom};
        DrawTextA(dc, state->text.c_str(), static_cast<int>(state->text.size()), &r, DT_SINGLELINE | DT_LEFT | DT_TOP);
        // The old font goes back before painting ends, since a font still selected into a DC must
        // not be deleted.
        SelectObject(dc, old);
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_CLOSE:
      // Handled here because DefWindowProcA would destroy the window at once, before
      // RunSplashWindow has faded it out.
      if (state) state->closeRequested = true;
      return 0;
    default: return DefWindowProcA(hwnd, message, wParam, lParam);
  }
}

// ---- information dialog ----

constexpr char kDialogClass[] = "TF_msge";
constexpr int kListId = 101, kUsageId = 102, kAuthorId = 103, kCloseId = 104;

// The contents are borrowed and must outlive the window; fonts and brush belong to
// RunInformationDialog. The panels are in client coordinates.
struct DialogState {
  const InformationDialogContents* contents = nullptr;
  HFONT listFont = nullptr;
  HFONT labelFont = nullptr;
  HBRUSH grey = nullptr;
  RECT panel1 = {}, panel2 = {};
  bool done = false;
};

LRESULT CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* state = reinterpret_cast<DialogState*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  switch (message) {
    // Sent while the list box is being created, once for a fixed-height list; 14 leaves room
    // around the 11-pixel font.
    case WM_MEASUREITEM: reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = 14; return TRUE;
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      if (!state || item->CtlID != kListId) break;
      // LB_msgeDrawItem: the background (the highlight when selected), then the
      // text in red for the unsafe row and white otherwise, at left + 1, top + 1.
      if (item->itemState & ODS_SELECTED) {
        FillRect(item->hDC, &item->rcItem, GetSysColorBrush(COLOR_HIGHLIGHT));
      } else {
        FillRect(item->hDC, &item->rcItem, state->grey);
      }
      // An empty list with the focus asks for item -1, which as an unsigned number fails this
      // test, so only the background is drawn. rowColours is read with the same index and needs an
      // entry for each row.
      if (item->itemID < state->contents->rows.size()) {
        const std::string& row = state->contents->rows[item->itemID];
        SetBkMode(item->hDC, TRANSPARENT);
        SetTextColor(item->hDC, state->contents->rowColours[item->itemID]);
        HGDIOBJ old = SelectObject(item->hDC, state->listFont);
        TextOutA(item->hDC, item->rcItem.left + 1, item->rcItem.top + 1, row.c_str(), static_cast<int>(row.size()));
        SelectObject(item->hDC, old);
      }
      return TRUE;
    }
    // The returned brush fills the list below its last row, to match the unselected rows.
    case WM_CTLCOLORLISTBOX:
      if (state) return reinterpret_cast<LRESULT>(state->grey);
      break;
    case WM_CTLCOLORSTATIC:
      SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (state) {
        // Panels: raised inner and lowered outer bevel.
        if (state->contents->showUsagePanel) DrawEdge(dc, &state->panel1, EDGE_ETCHED, BF_RECT);
        DrawEdge(dc, &state->panel2, EDGE_ETCHED, BF_RECT);
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    case DM_GETDEFID:
      // B_1 is the default button: Enter presses it wherever the focus is.
      return MAKELONG(kCloseId, DC_HASDEFID);
    case WM_COMMAND:
      // Dialog keyboard handling sends IDCANCEL for Esc, so Esc closes too; the button itself
      // sends kCloseId.
      if (LOWORD(wParam) == kCloseId || LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        if (state) state->done = true;  // B_1Click
        return 0;
      }
      break;
    case WM_CLOSE:
      if (state) state->done = true;
      return 0;
    default: break;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

// A class stays registered while the process runs, so a second dialog or splash finds it and skips
// registering, which would fail for a name already taken.
void RegisterOnce(const char* name, WNDPROC proc, HINSTANCE instance) {
  WNDCLASSA wc = {};
  if (GetClassInfoA(instance, name, &wc)) return;
  wc.lpfnWndProc = proc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = name;
  RegisterClassA(&wc);
}

}  // namespace

// ---- message boxes ----

int Win32Dialogs::MessageBoxA(WindowHandle owner, ByteText text, ByteText caption, uint32_t type) {
  // The copies supply the terminating null that the Windows call needs; a null inside the text
  // cuts it short.
  std::string t(text), c(caption);
  return ::MessageBoxA(Hwnd(owner), t.c_str(), c.c_str(), type);
}

void Win32Dialogs::ShowErrorMessage(ByteText text) {
  std::string message(text);
  ::MessageBoxA(Hwnd(host_.HostWindow()), message.c_str(), "tamblo", MB_OK | MB_ICONERROR);
}

void Win32Dialogs::ShowMessage(ByteText text) {
  std::string t(text);
  // The application title: the executable's name without its extension.
  std::string title = host_.ExecutablePath();
  // With no separator find_last_of gives npos, and npos + 1 wraps to 0, keeping the whole name.
  // C:\tools\run.v2.exe becomes run.v2.exe here and run.v2 below: only the last extension goes.
  title = title.substr(title.find_last_of("\\/:") + 1);
  if (size_t dot = title.rfind('.'); dot != std::string::npos) title.resize(dot);
  ::MessageBoxA(Hwnd(host_.HostWindow()), t.c_str(), title.c_str(), MB_OK);
}

WindowHandle Win32Dialogs::GetActiveWindow() { return reinterpret_cast<WindowHandle>(::GetActiveWindow()); }

WindowHandle Win32Dialogs::GetLastActivePopup(WindowHandle window) {
  return reinterpret_cast<WindowHandle>(::GetLastActivePopup(Hwnd(window)));
}

// ---- splash window and information dialog ----

int32_t Win32Dialogs::MeasureSplashText(ByteText text) {
  std::string t(text);
  HDC dc = ::GetDC(nullptr);
  // Must be the font RunSplashWindow uses, or the measured width will not fit the painted text.
  HFONT font = MakeFont("Arial", 12);
  HGDIOBJ old = SelectObject(dc, font);
  RECT r = {0, 0, 0, 0};
  // DT_CALCRECT only sizes the rectangle and draws nothing. As in WM_PAINT, "&" is taken as a
  // prefix and adds no width.
  DrawTextA(dc, t.c_str(), static_cast<int>(t.size()), &r, DT_CALCRECT | DT_SINGLELINE | DT_LEFT);
  SelectObject(dc, old);
  DeleteObject(font);
  ::ReleaseDC(nullptr, dc);
  return r.right - r.left;
}

void Win32Dialogs::RunSplashWindow(ByteText text, int32_t left, int32_t top, int32_t width, int32_t height,
                                   uint32_t intervalMs) {
  HINSTANCE instance = static_cast<HINSTANCE>(host_.Instance());
  RegisterOnce(kSplashClass, SplashProc, instance);
  SplashState state;
  state.text.assign(text.data(), text.size());
  state.font = MakeFont("Arial", 12);
  HWND w = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kSplashClass, "", WS_POPUP, left, top, width, height,
                           Hwnd(host_.HostWindow()), nullptr, instance, nullptr);
  if (!w) {
    DeleteObject(state.font);
    return;
  }
  // Attached before the timer starts and the window appears: without it a tick would be ignored
  // and a paint would show no text.
  SetWindowLongPtrA(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&state));
  // FormCreate: the timer starts, then the fade-in with activation.
  ::SetTimer(w, kSplashTimer, intervalMs, nullptr);
  AnimateWindow(w, 500, AW_BLEND | AW_ACTIVATE);
  if (!IsWindowVisible(w)) ::ShowWindow(w, SW_SHOW);
  // FormShow: centred again (the same place), and a slide the platform
  // does not make for a window that is already visible.
  ::SetWindowPos(w, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  AnimateWindow(w, 500, AW_SLIDE | AW_HOR_NEGATIVE);
  UpdateWindow(w);
  host_.RunModalLoop(state.closeRequested);
  // FormClose: fade-out, then free.
  ::KillTimer(w, kSplashTimer);
  AnimateWindow(w, 500, AW_BLEND | AW_HIDE);
  // Messages sent during destruction then find no state. The font goes last, when no paint can use
  // it.
  SetWindowLongPtrA(w, GWLP_USERDATA, 0);
  DestroyWindow(w);
  DeleteObject(state.font);
}

void Win32Dialogs::RunInformationDialog(const InformationDialogContents& contents) {
  HINSTANCE instance = static_cast<HINSTANCE>(host_.Instance());
  RegisterOnce(kDialogClass, DialogProc, instance);
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
  const DWORD exStyle = WS_EX_DLGMODALFRAME;
  RECT outer = {0, 0, contents.clientWidth, contents.clientHeight};
  AdjustWindowRectEx(&outer, style, FALSE, exStyle);
  // The adjusted rectangle starts at negative left and top, so its width is a difference: client
  // 300 with 3-pixel borders gives -3 to 303, width 306.
  const int outerWidth = outer.right - outer.left;
  const int outerHeight = contents.outerHeight > 0 ? contents.outerHeight : outer.bottom - outer.top;
  // Centred on the desktop.
  RECT work;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  // The work area leaves out the taskbar and may not start at 0, hence work.left. From 0 to 1280
  // with width 306, x is 487.
  const int x = work.left + (work.right - work.left - outerWidth) / 2;
  const int y = work.top + (work.bottom - work.top - outerHeight) / 2;
  HWND dialog = CreateWindowExA(exStyle, kDialogClass, contents.caption.c_str(), style, x, y, outerWidth, outerHeight,
                                Hwnd(host_.HostWindow()), nullptr, instance, nullptr);
  if (!dialog) return;
  DialogState state;
  state.contents = &contents;
  state.listFont = MakeFont("Tahoma", 11);
  state.labelFont = MakeFont("Tahoma", 11);
  state.grey = CreateSolidBrush(contents.listBackground);
  RECT client;
  GetClientRect(dialog, &client);
  const int width = client.right;
  // Panels are stacked from the bottom up. With a client height of 248, panel2 starts at 214 and
  // panel1 at 103, just where the 103-pixel list ends; without the usage panel, a height of 137
  // puts panel2 at 103.
  state.panel2 = {0, client.bottom - 34, width, client.bottom};
  state.panel1 = {0, state.panel2.top - 111, width, state.panel2.top};
  SetWindowLongPtrA(dialog, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&state));

  HWND list = CreateWindowExA(
      0, "LISTBOX", "",
      WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_EXTENDEDSEL | LBS_NOINTEGRALHEIGHT,
      0, 0, width, 103, dialog, reinterpret_cast<HMENU>(kListId), instance, nullptr);
  ::SendMessageA(list, WM_SETFONT, reinterpret_cast<WPARAM>(state.listFont), FALSE);
  // The list is unsorted, so item numbers equal row indexes; WM_DRAWITEM relies on that to pick
  // text and colour.
  for (const std::string& row : contents.rows)
    ::SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.c_str()));
  if (contents.showUsagePanel) {
    HWND usage = CreateWindowExA(0, "STATIC", contents.usageText.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX,
                                 state.panel1.left + 6, state.panel1.top + 3, 282, 104, dialog,
                                 reinterpret_cast<HMENU>(kUsageId), instance, nullptr);
    ::SendMessageA(usage, WM_SETFONT, reinterpret_cast<WPARAM>(state.labelFont), FALSE);
  }
  HWND author = CreateWindowExA(0, "STATIC", contents.authorText.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX,
                                state.panel2.left + 5, state.panel2.top + 11, 200, 16, dialog,
                                reinterpret_cast<HMENU>(kAuthorId), instance, nullptr);
  ::SendMessageA(author, WM_SETFONT, reinterpret_cast<WPARAM>(state.labelFont), FALSE);
  HWND close =
      CreateWindowExA(0, "BUTTON", contents.closeButton.c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
                      state.panel2.left + 214, state.panel2.top + 3, 75, 28, dialog, reinterpret_cast<HMENU>(kCloseId),
                      instance, nullptr);
  ::SendMessageA(close, WM_SETFONT, reinterpret_cast<WPARAM>(state.labelFont), FALSE);

  ::ShowWindow(dialog, SW_SHOW);
  UpdateWindow(dialog);
  SetForegroundWindow(dialog);
  SetFocus(close);  // FormShow: B_1 gets the focus, so Enter presses it
  host_.RunModalLoop(state.done, dialog);
  SetWindowLongPtrA(dialog, GWLP_USERDATA, 0);
  // Takes the child controls with it, so the fonts they use can be deleted afterwards.
  DestroyWindow(dialog);
  DeleteObject(state.listFont);
  DeleteObject(state.labelFont);
  DeleteObject(state.grey);
}

}  // namespace tamblo
