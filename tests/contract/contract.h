// One contract per platform service: a table of cases (set-up, call,
// expected result and effect) run against the simulated desktop by the unit
// tests and against the Win32 layer under Wine by win32_layer_test, so that
// the model cannot drift from Windows. A case that Wine cannot show names
// the reason and runs on the simulated side only; a case the model leaves to
// the lint names that reason and runs on the real side only.
#pragma once

#include <string>

#include "platform/platform.h"

namespace tamblo::contract {

// What a side provides besides its platform: set-up and inspection in its
// own terms (the model's state, or real files, windows and processes).
class Desk {
 public:
  virtual ~Desk() = default;
  virtual const tamblo::Desktop& Desktop() = 0;
  virtual bool Simulated() const = 0;

  // A fresh, empty folder: an absolute path ending in a backslash, with
  // upper-case ASCII letters in it.
  virtual std::string FreshFolder() = 0;
  virtual void MakeFile(const std::string& path) = 0;
  virtual void MakeFileWithBytes(const std::string& path, const std::string& bytes) = 0;
  // Another program's handle on the file: read access sharing only read (as
  // a running program's own file is held), read access with no sharing at
  // all, or read and delete access sharing everything (as an indexer or a
  // virus scan holds it). False when it cannot be had. ReleaseFiles closes
  // them.
  enum class Hold { SharingRead, Exclusively, WithDeleteAccess };
  virtual bool HoldFile(const std::string& path, Hold hold) = 0;
  virtual void ReleaseFiles() = 0;
  virtual void MakeDirectory(const std::string& path) = 0;
  virtual bool PathExists(const std::string& path) = 0;
  // False when the working directory could not be set to `folder`.
  virtual bool SetWorkingDirectory(const std::string& folder) = 0;

  // A visible top-level window of this program; 0 when it cannot be made.
  virtual WindowHandle MakeWindow(const std::string& title) = 0;
  virtual void DestroyWindow(WindowHandle window) = 0;
  virtual bool WindowExists(WindowHandle window) = 0;
  virtual bool WindowVisible(WindowHandle window) = 0;

  // Another program's process, notepad.exe; false when it cannot start.
  virtual bool StartNotepad() = 0;
  virtual bool NotepadRunning() = 0;
  // A process only a model can make: any szExeFile text (a path, as the
  // snapshots of old Windows gave), or one refusing PROCESS_TERMINATE.
  // False on the real desktop.
  virtual bool StartModelProcess(const std::string& exeFile, bool opens) = 0;
  // The file name of this program's executable, as a snapshot lists it.
  virtual std::string OwnExeFile() = 0;
  // In a program made for it: ProcessExists of its own executable's name,
  // then KillProcessByName of it. True when it found itself, ended inside
  // the call, and nothing after the call ran.
  virtual bool KillingItselfEndsTheProgram() = 0;

  // Whether the desktop holds a key or mouse button down (virtual-key code;
  // 0x01 is the left button), as any program would see it; a side whose
  // input arrives later waits a moment for the state `expected` first.
  virtual bool KeyIsDown(uint8_t vk, bool expected) = 0;

  // Sets the tray icon's hint (the icon is added first when needed) and
  // returns what the notification area then holds of it.
  virtual std::string ShowTrayHint(const std::string& hint) = 0;

  // Gives the desktop `count` audio mixer devices; false when this side
  // cannot. A real desktop has the devices of its machine: it can only
  // confirm that there are none, by the wave services' own counts.
  virtual bool SetMixerDevices(uint32_t count) = 0;

  // Another program opens the clipboard and keeps it open until
  // ReleaseClipboardElsewhere; false when it could not open it.
  virtual bool HoldClipboardElsewhere() = 0;
  virtual void ReleaseClipboardElsewhere() = 0;
  // Another program opens the clipboard and reads its CF_TEXT as a C
  // string (up to the first zero byte); `hasText` is false when the
  // clipboard holds no text. False when it could not open or read it.
  virtual bool ReadClipboardElsewhere(bool& hasText, std::string& text) = 0;

  // Paints the rectangle of the screen (right and bottom exclusive) in a
  // COLORREF colour over whatever is there, until ClearPaint (on the real
  // desktop, with a topmost window of this program); false when it could
  // not be painted.
  virtual bool PaintArea(const ScreenRect& area, uint32_t colour) = 0;
  virtual void ClearPaint() = 0;

  // Makes GetTickCount read `tick` now; false on the real desktop.
  virtual bool SetTickCount(uint32_t tick) = 0;

  // Another program registers the hotkey and holds it until
  // ReleaseHotKeysElsewhere; false when it could not.
  virtual bool HoldHotKeyElsewhere(uint32_t modifiers, uint32_t vk) = 0;
  virtual void ReleaseHotKeysElsewhere() = 0;
  // The user presses the combination: the modifiers (win::kMod* flags;
  // no Alt) down, the key down and up, the modifiers up.
  virtual void PressKeys(uint32_t modifiers, uint32_t vk) = 0;
  // The user closes the next message box of this program `afterMs` after
  // it appears: with its OK button, or with its close command (the title
  // bar's X, Esc) when `byClose`. LastClosedMessageBox tells what the user
  // saw of it; an empty caption when no box appeared.
  virtual void CloseNextMessageBox(uint32_t afterMs, bool byClose) = 0;
  struct SeenMessageBox {
    std::string caption, text;
    WindowHandle owner = 0;
  };
  virtual SeenMessageBox LastClosedMessageBox() = 0;
  // In a program made for it, whose host window's timer calls
  // CloseMainForm: true when Terminated was false before, the application's
  // message loop then ended by itself, and Terminated is true after.
  virtual bool CloseMainFormEndsTheLoop() = 0;
};

class Report {
 public:
  virtual ~Report() = default;
  // One expectation of a case; `what` names the contract, the case and
  // what was seen.
  virtual void Check(bool ok, const std::string& what) = 0;
  // A case this side cannot show, and why.
  virtual void Skip(const std::string& what, const char* reason) = 0;
};

void RunFilesContract(Desk& desk, Report& report);
void RunPackageFileContract(Desk& desk, Report& report);
void RunWindowsContract(Desk& desk, Report& report);
void RunProcessesContract(Desk& desk, Report& report);
void RunTrayContract(Desk& desk, Report& report);
void RunInputContract(Desk& desk, Report& report);
void RunMixerContract(Desk& desk, Report& report);
void RunClipboardContract(Desk& desk, Report& report);
void RunScreenContract(Desk& desk, Report& report);
void RunSystemContract(Desk& desk, Report& report);
void RunHostContract(Desk& desk, Report& report);

}  // namespace tamblo::contract
