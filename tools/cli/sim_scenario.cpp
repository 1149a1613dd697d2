/*
 * Carries the parsed options over to a simulated run. BuildSimScenario applies whatever holds from
 * the start directly to the desktop, and puts hotkeys, keys, tray clicks and desktop changes into
 * the SimScenario it returns, each with its virtual time. The setup is order-dependent: screen
 * before cursor, working directory before the files that rely on it, and the log cleared once the
 * desktop is furnished. The handler for opened files keeps a reference to the desktop, so the
 * desktop must outlive its use.
 */
#include "sim_scenario.h"

#include <functional>
#include <vector>

#include "tools/input/encoding.h"
#include "tools/input/subject.h"
#include "tools/os/tool_platform.h"

namespace tamblo {

std::string SimulatedExeName(const std::string& file) {
  // Without a separator find_last_of returns npos, and adding 1 wraps to 0, which keeps the whole
  // name.
  std::string name = file.substr(file.find_last_of("/\\") + 1);
  const size_t dot = name.rfind('.');
  // Only the last extension goes: "dir/a.b.txt" becomes "a.b" and finally "a.b.exe". A leading dot
  // is no extension, so ".txt" becomes ".txt.exe".
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  std::string gbk;
  size_t badOffset;
  // A name that code page 936 cannot express is used with its bytes unchanged.
  if (!Utf8ToGbk(name, gbk, badOffset)) gbk = name;
  return gbk + ".exe";
}

namespace {

// What one change does to the desktop when its time comes.
std::function<void(SimDesktop&)> DesktopChange(const SimOptions::Change& c) {
  using Kind = SimOptions::Change::Kind;
  // The returned functions capture copies, since they run later and must not depend on the options
  // still existing.
  switch (c.kind) {
    case Kind::WindowAppears: return [title = c.text, rect = c.rect](SimDesktop& d) { d.AddWindow(title, rect); };
    case Kind::WindowCloses:
      return [title = c.text](SimDesktop& d) {
        // Handles are gathered first because removing a window while walking the window list could
        // invalidate the iteration. Every window with the title closes, whatever its case, except
        // the program's own.
        std::vector<WindowHandle> gone;
        for (const SimWindow& w : d.Windows()) {
          if (w.handle != SimDesktop::kHostWindow && FoldCase(w.title) == FoldCase(title)) gone.push_back(w.handle);
        }
        for (WindowHandle h : gone) d.RemoveWindow(h);
      };
    case Kind::Paint: return [rect = c.rect, colour = c.colour](SimDesktop& d) { d.FillScreen(rect, colour); };
    case Kind::ProcessStarts: return [name = c.text](SimDesktop& d) { d.AddProcess(name); };
    case Kind::ProcessEnds: return [name = c.text](SimDesktop& d) { d.EndProcessesNamed(name); };
    // Both file changes share the path handling below and differ only in `appears`.
    case Kind::FileAppears:
    case Kind::FileGoes: break;
  }
  // A relative path resolves against the working directory it was given under.
  return [path = c.text, cwd = c.cwd, appears = c.kind == Kind::FileAppears](SimDesktop& d) {
    std::string full = path;
    const bool absolute = path.size() >= 2 && (path[1] == ':' || (path[0] == '\\' && path[1] == '\\'));
    if (!absolute) {
      std::string base = cwd.value_or("C:\\");
      // Added only where missing: "D:\work" and "a.txt" give "D:\work\a.txt", while the default
      // "C:\" gets no second backslash.
      if (base.back() != '\\') base += '\\';
      full = base + path;
    }
    if (appears)
      d.AddFile(full, 0x20);
    else
      d.RemoveFile(full);
  };
}

}  // namespace

std::string SimPackagedFile(const std::string& file, SourceEncoding encoding) {
  Subject subject = LoadSubject(file, encoding, true);
  // A packaged program is served as it is, byte for byte; a script as the
  // package text alone with its length, which the runner reads the same.
  if (subject.packaged) return std::move(subject.file);
  std::string text = std::move(subject.text);
  AppendPackageLength(text);
  return text;
}

SimScenario BuildSimScenario(const SimOptions& options, SimDesktop& desktop) {
  // The screen, and the cursor clipped to the screen it was placed on.
  if (options.cursor) {
    // For a screen of 800x600, a cursor at 700,500 and then a screen of 640x480, the cursor is
    // placed while the desktop is still 800x600; the final size follows below.
    if (const auto& on = options.cursor->screen) desktop.SetScreenSize(on->width, on->height);
    desktop.SetCursorPos(options.cursor->at.x, options.cursor->at.y);
  }
  if (options.screen && !(options.cursor && options.cursor->screen == options.screen))
    desktop.SetScreenSize(options.screen->width, options.screen->height);
  // Painted once the screen's size is known, clipped to it.
  for (const SimOptions::Paint& p : options.paints) desktop.FillScreen(p.rect, p.colour);

  for (const SimOptions::Window& w : options.windows) desktop.AddWindow(w.title, w.rect);
  for (const std::string& p : options.processes) desktop.AddProcess(p);
  for (const SimOptions::File& f : options.files) {
    // Set just before each file is added, so that its relative path resolves there; the final
    // working directory replaces it after the loop.
    if (f.cwd) desktop.SetCurrentDirectory(*f.cwd);
    desktop.AddFile(f.path, f.attributes);
  }
  if (options.cwd) desktop.SetCurrentDirectory(*options.cwd);
  if (options.drives) desktop.SetLogicalDrives(*options.drives);
  if (options.clipboardHeld) desktop.HoldClipboardElsewhere(true);
  if (options.mixerLevel) desktop.MixerState().level = *options.mixerLevel;
  // A desktop of today: the master volume is the audio device's endpoint volume.
  desktop.MixerState().endpoint = !options.noMixer;
  if (options.noMixer) desktop.MixerState().devices = 0;
  if (options.boxOpenMs) {
    desktop.SetMessageBoxOpenMs(*options.boxOpenMs);
    desktop.SetInformationDialogOpenMs(*options.boxOpenMs);
  }
  // Must follow the setup above, so that nothing it may have logged shows up among the run's
  // calls.
  desktop.ClearLog();
  desktop.SetExecutablePath(kSimPackagePath);
  // The program reading its own package is no statement of the script.
  desktop.SetLogFileReads(false);
  desktop.SetOwnExeFile(SimulatedExeName(options.file));
  desktop.SetLogClockAndPump(options.clock);
  const int* start = options.start;
  desktop.SetLocalStart(start[0], start[1], start[2], start[3], start[4], start[5]);

  SimScenario scenario;
  scenario.startAsAUserWould = true;
  for (const SimOptions::Key& k : options.hotkeys) scenario.hotkeys.push_back({k.at, k.modifiers, k.vk});
  for (const SimOptions::Key& k : options.keys) {
    scenario.keyEvents.push_back({k.at, k.vk, true});
    // A key at 1000 goes down at 1000 and up at 1050.
    scenario.keyEvents.push_back({k.at + 50, k.vk, false});
  }
  scenario.trayClicks = options.trayClicks;
  for (const SimOptions::Change& c : options.changes) scenario.changes.push_back({c.at, DesktopChange(c)});
  if (!options.opens.empty()) {
    desktop.SetOpenHandler([&desktop, opens = options.opens](const std::string& file) {
      const std::string name = file.substr(file.find_last_of('\\') + 1);
      for (const SimOptions::Open& o : opens) {
        // An entry may match the full path or only the last part: "b.txt" matches "C:\a\b.txt".
        // The first match wins, as the handler returns from inside the loop.
        if (FoldCase(o.file) != FoldCase(file) && FoldCase(o.file) != FoldCase(name)) continue;
        const std::string exe = o.file.substr(o.file.find_last_of('\\') + 1);
        // The length test demands something before the extension, so a file named just ".exe"
        // starts no process.
        const bool program = exe.size() > 4 && FoldCase(exe.substr(exe.size() - 4)) == ".EXE";
        // The delay counts from the virtual time of the opening, not from the start of the run.
        desktop.ScheduleAction(desktop.Now() + o.afterMs, [&desktop, exe, program, title = o.title] {
          if (program) desktop.AddProcess(exe);
          desktop.AddWindow(title, {100, 100, 500, 400});
        });
        return true;
      }
      return false;
    });
  }
  scenario.timeLimitMs = options.timeLimitMs;
  scenario.stepLimit = options.stepLimit;
  scenario.wallLimitMs = options.wallLimitMs;
  // The function itself is handed over, so the wall limit can be measured against real time while
  // the run goes on.
  scenario.wallClockMs = MonotonicMs;
  return scenario;
}

}  // namespace tamblo
