/*
 * Finds windows by title and processes by executable name, and acts on them through the services
 * in Desktop. The window actions look a title up and do nothing when no window is found. Both
 * process functions share one snapshot walk, which compares names in ASCII upper case and hands
 * each match to a callback. The existence test needs just the walk's result, while killing does
 * its work in the callback.
 */
#include "sysops/windows_processes.h"

#include "script/statement_forms.h"

namespace tamblo {

namespace {

// The lead byte range of GBK. A trail byte can be 0x5C, the code of a backslash, so FileNamePart
// has to step over it.
bool IsLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

// `upperName` must already be upper-cased. For the entry "C:\a\x.exe" both "X.EXE" (file-name
// part) and "C:\A\X.EXE" (whole text) match.
bool EntryMatches(const std::string& exeFile, const std::string& upperName) {
  return AsciiUpper(FileNamePart(exeFile)) == upperName || AsciiUpper(exeFile) == upperName;
}

// Walks a process snapshot; `visit` is called for each matching entry.
template <typename Visit>
bool WalkMatches(const Desktop& desktop, std::string_view name, Visit visit) {
  const HandleValue snapshot = desktop.processes.CreateToolhelp32Snapshot(win::kTh32csSnapProcess, 0);
  // A failed snapshot gives the same false as a walk without a match.
  if (snapshot == 0) return false;
  const std::string upperName = AsciiUpper(name);
  ProcessEntry entry;
  bool any = false;
  // An empty name matches no entry, even one whose file-name part is empty.
  for (bool more = desktop.processes.Process32First(snapshot, entry); more;
       more = desktop.processes.Process32Next(snapshot, entry)) {
    if (!upperName.empty() && EntryMatches(entry.szExeFile, upperName)) {
      any = true;
      visit(entry);
    }
  }
  // The loop has no early exit, so `visit` sees each match before the snapshot is closed here.
  desktop.processes.CloseHandle(snapshot);
  return any;
}

}  // namespace

std::string_view FileNamePart(std::string_view text) {
  // Without a separator the whole text is returned. In "C:\dir\a.exe" start moves to 2, 3 and 7,
  // leaving "a.exe"; a trailing separator leaves an empty text.
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (IsLeadByte(c) && i + 1 < text.size()) {
      ++i;  // the second byte of a double-byte character
    } else if (c == '\\' || c == ':') {
      start = i + 1;
    }
  }
  return text.substr(start);
}

std::string AsciiUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

void HideWindowByTitle(const Desktop& desktop, std::string_view title) {
  if (WindowHandle w = desktop.windows.FindWindowA(title)) desktop.windows.ShowWindowAsync(w, win::kSwHide);
}

void ShowWindowByTitle(const Desktop& desktop, std::string_view title) {
  if (WindowHandle w = desktop.windows.FindWindowA(title)) desktop.windows.ShowWindowAsync(w, win::kSwShow);
}

void MaximizeWindowByTitle(const Desktop& desktop, std::string_view title) {
  // The command is posted, not sent, so the call does not wait for the other program to handle it.
  if (WindowHandle w = desktop.windows.FindWindowA(title))
    desktop.windows.PostMessageA(w, win::kWmSysCommand, win::kScMaximize, 0);
}

void MinimizeWindowByTitle(const Desktop& desktop, std::string_view title) {
  if (WindowHandle w = desktop.windows.FindWindowA(title))
    desktop.windows.PostMessageA(w, win::kWmSysCommand, win::kScMinimize, 0);
}

bool WindowTitleExists(const Desktop& desktop, WindowHandle host, std::string_view text) {
  bool result = false;
  std::string title;
  for (WindowHandle w = desktop.windows.GetWindow(host, win::kGwHwndFirst); w != 0;
       w = desktop.windows.GetWindow(w, win::kGwHwndNext)) {
    if (desktop.windows.GetWindowTextA(w, title, kTitleBufferBytes) <= 0) continue;
    if (!text.empty() && title.find(text) != std::string::npos) result = true;
  }
  return result;
}

bool ProcessExists(const Desktop& desktop, std::string_view name) {
  return WalkMatches(desktop, name, [](const ProcessEntry&) {});
}

bool KillProcessByName(const Desktop& desktop, std::string_view name) {
  bool result = false;
  WalkMatches(desktop, name, [&](const ProcessEntry& entry) {
    const HandleValue process = desktop.processes.OpenProcess(win::kProcessTerminate, false, entry.th32ProcessID);
    result = desktop.processes.TerminateProcess(process, 0);
    if (process != 0) desktop.processes.CloseHandle(process);
  });
  return result;
}

bool PlayBeep(const Desktop& desktop, int32_t frequency, int32_t duration) {
  return desktop.system.Beep(static_cast<uint32_t>(frequency), static_cast<uint32_t>(duration));
}

}  // namespace tamblo
