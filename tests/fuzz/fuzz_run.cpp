// Arbitrary packages run on the simulated desktop under a bound of virtual
// time and of steps, with hotkeys, key events, tray clicks and menu items
// drawn from the input. After the run every resource must be given back.
//
// A run changes its desktop throughout (windows, processes, files, clock,
// hooks), so every input runs on a desktop nothing has run on: one process
// per input (AFL++ forks each from the desktop made before its fork server
// started), and in one program given several inputs a new desktop for each
// after the first.
#define TAMBLO_FUZZ_INPUTS_PER_PROCESS 1

#include <cstdlib>
#include <memory>

#include "fuzz_main.h"
#include "host/sim_session.h"

namespace {

std::unique_ptr<tamblo::SimDesktop> NewDesktop() {
  auto desk = std::make_unique<tamblo::SimDesktop>();
  desk->SetScreenSize(64, 48);
  desk->SetLogging(false);
  desk->SetLogClockAndPump(false);
  desk->AddWindow("w", {0, 0, 10, 10}, true);
  desk->AddProcess("notepad.exe");
  desk->AddFile("C:\\a.txt");
  desk->SetLocalStart(2026, 12, 20, 8, 29, 50);
  return desk;
}

// The desktop of the next input, until an input takes it.
std::unique_ptr<tamblo::SimDesktop> unused;

}  // namespace

void FuzzSetUp() { unused = NewDesktop(); }

void FuzzOne(const std::string& bytes) {
  using namespace tamblo;
  // The first 16 bytes choose the events; the rest is the package text.
  const std::string events = bytes.substr(0, 16);
  const std::string text = bytes.size() > 16 ? bytes.substr(16) : std::string();
  const std::unique_ptr<SimDesktop> fresh = unused ? std::move(unused) : NewDesktop();
  SimDesktop& desk = *fresh;
  {
    SimSession session(desk, "MZ" + std::string(62, '\0') + BuildPackageTrailer(text));
    SimScenario scenario;
    static constexpr uint32_t kKeys[][2] = {{2, 116}, {2, 117}, {1, 'P'}, {0, 121},
                                            {1, 123}, {0, 116}, {0, 117}, {4, 65}};
    for (size_t i = 0; i < events.size(); ++i) {
      const auto b = static_cast<unsigned char>(events[i]);
      const uint64_t at = 100 + i * 250 + (b % 7) * 31;
      switch (b >> 5) {
        case 0:
        case 1:
        case 2: scenario.hotkeys.push_back({at, kKeys[b & 7][0], kKeys[b & 7][1]}); break;
        case 3: scenario.keyEvents.push_back({at, 0x41u + (b & 7), (b & 8) != 0}); break;
        case 4: scenario.trayClicks.push_back(at); break;
        case 5: scenario.menuItems.push_back({at, kMenuItemInfo}); break;
        default: break;
      }
    }
    // Alt+P at the end lets go of whatever the script still holds.
    scenario.hotkeys.push_back({20000, 1, 'P'});
    scenario.timeLimitMs = 20000;
    // A script looping without letting time pass is stopped after as many
    // steps as 16 such runs cut at 20,000 steps each would take.
    scenario.stepLimit = 320'000;
    session.Run(scenario);
  }
  // The balance of a run: whatever path it took, nothing is left held.
  if (desk.OpenDCs() != 0 || desk.ScreenCaptureHeld() || desk.OpenHandles() != 0 || desk.LiveComObjects() != 0 ||
      desk.OpenMixers() != 0 || desk.InstalledHooks() != 0 || desk.ClipboardOpen() || desk.OpenSplashes() != 0 ||
      desk.InformationDialogShowing() || desk.OpenFiles() != 0)
    abort();
}
