#include "sim_scenario.h"

#include "tools/input/encoding.h"
#include "tools/os/tool_platform.h"

namespace tamblo {

std::string SimulatedExeName(const std::string& file) {
  std::string name = file.substr(file.find_last_of("/\\") + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  std::string gbk;
  size_t badOffset;
  if (!Utf8ToGbk(name, gbk, badOffset)) gbk = name;
  return gbk + ".exe";
}

SimScenario BuildSimScenario(const SimOptions& options, SimDesktop& desktop) {
  // The screen, and the cursor clipped to the screen it was placed on.
  if (options.cursor) {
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
    scenario.keyEvents.push_back({k.at + 50, k.vk, false});
  }
  scenario.trayClicks = options.trayClicks;
  scenario.timeLimitMs = options.timeLimitMs;
  scenario.stepLimit = options.stepLimit;
  scenario.wallLimitMs = options.wallLimitMs;
  scenario.wallClockMs = MonotonicMs;
  return scenario;
}

}  // namespace tamblo
