// The plain data the desktop services trade in: handles, points and
// rectangles, the Win32 constants the logic passes through unchanged, and
// the records of the calls that fill or read a structure. Nothing here
// depends on <windows.h>.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tamblo {

using WindowHandle = std::uintptr_t;
using ByteText = std::string_view;  // code page 936 bytes

struct ScreenPoint {
  int32_t x = 0;
  int32_t y = 0;
};

struct ScreenRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

// Win32 constants the logic passes through unchanged.
namespace win {
inline constexpr uint32_t kModAlt = 1;
inline constexpr uint32_t kModControl = 2;
inline constexpr uint32_t kModShift = 4;
inline constexpr uint32_t kKeyEventKeyUp = 2;
inline constexpr uint32_t kLlkhfInjected = 0x10;  // KBDLLHOOKSTRUCT flags
inline constexpr uint32_t kLlkhfUp = 0x80;
inline constexpr uint32_t kMouseLeftDown = 0x0002;
inline constexpr uint32_t kMouseLeftUp = 0x0004;
inline constexpr uint32_t kMouseRightDown = 0x0008;
inline constexpr uint32_t kMouseRightUp = 0x0010;
inline constexpr uint32_t kMapVkToVsc = 0;
inline constexpr uint32_t kVkControl = 0x11;
inline constexpr uint32_t kMbOk = 0;
inline constexpr uint32_t kMbIconError = 0x10;
inline constexpr uint32_t kMbIconInformation = 0x40;
inline constexpr int kIdOk = 1;
inline constexpr uint32_t kClrInvalid = 0xFFFFFFFF;
inline constexpr int kSwHide = 0;
inline constexpr int kSwShow = 5;
inline constexpr uint32_t kWmSysCommand = 0x0112;
inline constexpr uint32_t kWmClose = 0x0010;
inline constexpr intptr_t kHwndTopmost = -1;
inline constexpr intptr_t kHwndNoTopmost = -2;
inline constexpr uint32_t kSwpNoSizeNoMove = 3;
inline constexpr uint32_t kSwpAsyncWindowPos = 0x4000;
inline constexpr uintptr_t kScMaximize = 0xF030;
inline constexpr uintptr_t kScMinimize = 0xF020;
inline constexpr uint32_t kGwHwndFirst = 0;
inline constexpr uint32_t kGwHwndNext = 2;
inline constexpr uint32_t kTh32csSnapProcess = 2;
inline constexpr uint32_t kProcessTerminate = 1;
inline constexpr int kWhKeyboardLl = 13;
inline constexpr uint32_t kWmKeyDown = 0x0100;
inline constexpr uint32_t kWmKeyUp = 0x0101;
inline constexpr uint32_t kInvalidFileAttributes = 0xFFFFFFFF;
inline constexpr uint32_t kFileAttributeDirectory = 0x10;
inline constexpr uint32_t kGenericRead = 0x80000000;
inline constexpr uint32_t kFileShareRead = 1;
inline constexpr uint32_t kFileShareWrite = 2;
inline constexpr uint32_t kFileShareDelete = 4;
inline constexpr uint32_t kOpenExisting = 3;
inline constexpr uint32_t kFileAttributeNormal = 0x80;
inline constexpr uint32_t kFileBegin = 0;
inline constexpr uint32_t kFileEnd = 2;
inline constexpr uintptr_t kInvalidHandleValue = ~uintptr_t{0};
inline constexpr uint32_t kErrorFileNotFound = 2;
inline constexpr uint32_t kErrorPathNotFound = 3;
inline constexpr uint32_t kErrorAccessDenied = 5;
inline constexpr uint32_t kErrorInvalidHandle = 6;
inline constexpr uint32_t kErrorSharingViolation = 32;
inline constexpr uint32_t kErrorNegativeSeek = 131;
inline constexpr uint32_t kWaitTimeout = 258;
}  // namespace win

// A process entry of a Toolhelp snapshot: the two fields the runner reads.
struct ProcessEntry {
  uint32_t th32ProcessID = 0;
  std::string szExeFile;  // the text up to its first zero byte (at most 259 bytes)
};

// SYSTEMTIME of the local clock.
struct LocalTime {
  uint16_t wYear = 0;
  uint16_t wMonth = 0;      // 1..12
  uint16_t wDayOfWeek = 0;  // 0 Sunday .. 6 Saturday
  uint16_t wDay = 0;
  uint16_t wHour = 0;
  uint16_t wMinute = 0;
  uint16_t wSecond = 0;
  uint16_t wMilliseconds = 0;
};

// The record a low-level keyboard hook receives (KBDLLHOOKSTRUCT).
struct KeyboardHookRecord {
  uint32_t vkCode;
  uint32_t scanCode;
  uint32_t flags;
  uint32_t time;
  uintptr_t dwExtraInfo;
};

using HandleValue = std::uintptr_t;  // HANDLE, HDC, HHOOK, HMODULE, COM objects: 0 is none

// SHFILEOPSTRUCTA as the shell file operation receives it. `from` and `to`
// are the 1025-byte buffers (name lists ended by two zero bytes).
struct FileOperationRequest {
  WindowHandle hwnd = 0;
  uint32_t wFunc = 0;
  std::string from;  // the whole buffer, zeros included
  std::string to;
  uint16_t fFlags = 0;
  bool fAnyOperationsAborted = false;
  bool hasProgressTitle = false;
  std::string lpszProgressTitle;
};

// One entry of TOKEN_PRIVILEGES (16 bytes in all with its count).
struct TokenPrivilegeRecord {
  uint32_t PrivilegeCount = 0;
  uint64_t Luid = 0;
  uint32_t Attributes = 0;
};

// The mixer records, with the fields the volume operations set and read.
struct MixerLineRecord {
  uint32_t cbStruct = 168;
  uint32_t dwComponentType = 0;
  uint32_t dwLineID = 0;  // read back
};
struct MixerLineControlsRecord {
  uint32_t cbStruct = 24;
  uint32_t dwLineID = 0;
  uint32_t dwControlType = 0;
  uint32_t cControls = 0;
  uint32_t cbmxctrl = 0;
  uint32_t dwControlID = 0;  // of the one MIXERCONTROLA, read back
};
struct MixerControlDetailsRecord {
  uint32_t cbStruct = 24;
  uint32_t dwControlID = 0;
  uint32_t cChannels = 0;
  uint32_t cMultipleItems = 0;
  uint32_t cbDetails = 0;
  uint32_t dwValue = 0;  // the one MIXERCONTROLDETAILS_UNSIGNED
};
// A low-level keyboard hook procedure; lParam points to a KeyboardHookRecord.
// `context` is what SetWindowsHookExA was given with it, so that a hook's
// owner needs no global to find its own state.
using LowLevelHookProc = intptr_t (*)(void* context, int code, uintptr_t wParam, intptr_t lParam);

// The answer to a message sent with SendMessageCallbackA: the `data` it was
// sent with and the window procedure's result. Called from inside the
// sender's message processing, never from another thread.
using SendAsyncProc = void (*)(uintptr_t data, intptr_t result);

// Timers and menu items of the host window.
inline constexpr int kAutoTimerId = 1;   // T_auto
inline constexpr int kMenuItemInfo = 1;  // N1 "相关信息"
inline constexpr int kMenuItemQuit = 2;  // vebv1 "退出Tamblo"

// The line a run is executing, kept up to date by the execution loop (a
// store per line and nothing more) for a desktop that attributes its calls
// to script lines; the runner's own desktop never reads it. `depth` 0: no
// run is in progress, and every call is the program's own (start-up,
// hotkeys, tray, quitting). `passes` counts the lines passed, nested runs
// included, so that a line passed twice in a row reads as two passes.
struct ExecutingLine {
  int32_t origin = -1;   // the package line number of the list's position 0; -1: a list of no package
  int32_t position = 0;  // the list position of the line
  int32_t depth = 0;     // runs in progress, nested ones included
  uint32_t passes = 0;
};

}  // namespace tamblo
