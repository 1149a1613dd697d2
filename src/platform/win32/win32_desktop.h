// The real desktop: thin calls of the Windows API, plus the framework
// pieces the runner needs (hidden host window, tray icon with animation and
// menu, timers, message pump, modal windows).
//
// One class per service, each declared in its own header and defined in its
// own file:
//   win32_host       host window, message loop and modal loop, timers, hotkeys
//   win32_dialogs    message boxes, the splash window, the information dialog
//   win32_tray       tray icon, balloon, tray menu
//   win32_input      keys, mouse, cursor, keyboard hooks, BlockInput
//   win32_windows    other programs' windows
//   win32_processes  Toolhelp snapshots and processes
//   win32_screen     device contexts, pixels, screen capture and size
//   win32_files      file attributes, reading a file, shell operations, shortcuts
//   win32_system     clock, local time, beep, token, exit, working set
//   win32_mixer      audio mixer
//   win32_clipboard  clipboard
// A service's class holds only its own service's calls, so no member name
// can hide a Windows API of another service inside its file. win32_internal.h
// holds what the files share; it includes <windows.h>, these headers do not.
//
// Win32Desktop composes them: one object of each, reached by the service's
// name as on any Desktop, and with the calls of this side's own (the host
// window's creation and loop, the hint the notification area shows).
#pragma once

#include "platform/platform.h"
#include "platform/win32/win32_clipboard.h"
#include "platform/win32/win32_dialogs.h"
#include "platform/win32/win32_files.h"
#include "platform/win32/win32_host.h"
#include "platform/win32/win32_input.h"
#include "platform/win32/win32_mixer.h"
#include "platform/win32/win32_processes.h"
#include "platform/win32/win32_screen.h"
#include "platform/win32/win32_system.h"
#include "platform/win32/win32_tray.h"
#include "platform/win32/win32_windows.h"

namespace tamblo {

// Members, not bases: a class of several polymorphic bases costs the runner
// the multiple-inheritance type information and the destructor thunks.
class Win32Desktop {
 public:
  explicit Win32Desktop(void* instance) : tray(instance, host), host(instance, tray), dialogs(host) {}
  Win32Desktop(const Win32Desktop&) = delete;
  Win32Desktop& operator=(const Win32Desktop&) = delete;

  // The Desktop the logic takes: these objects, one per service.
  operator Desktop() {
    return {host, tray, dialogs, input, windows, processes, screen, files, system, mixer, clipboard};
  }

  // The tray comes before the host: the host window takes the icon off the
  // notification area when it is destroyed, with the tray still there.
  Win32Tray tray;
  Win32Host host;
  Win32Dialogs dialogs;
  Win32Input input;
  Win32Windows windows;
  Win32Processes processes;
  Win32Screen screen;
  Win32Files files;
  Win32System system;
  Win32Mixer mixer;
  Win32Clipboard clipboard;
};

}  // namespace tamblo
