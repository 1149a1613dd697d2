// Arbitrary packages run on the simulated desktop under a bound of virtual
// time and of steps, with hotkeys, key events, tray clicks and menu items
// drawn from the input. After the run every resource must be given back.
#include <cstdlib>
#include <unistd.h>

#include "fuzz_main.h"
#include "host/host.h"
#include "platform/sim/sim_desktop.h"

void FuzzOne(const std::string& bytes) {
  using namespace tamblo;
  // The first 16 bytes choose the events; the rest is the package text.
  const std::string events = bytes.substr(0, 16);
  const std::string text = bytes.size() > 16 ? bytes.substr(16) : std::string();
  char path[] = "/tmp/tamblo-fuzzrun-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return;
  const std::string file = "MZ" + std::string(62, '\0') + BuildPackageTrailer(text);
  if (write(fd, file.data(), file.size()) != static_cast<ssize_t>(file.size())) {
    close(fd);
    unlink(path);
    return;
  }
  close(fd);
  SimDesktop desk;
  desk.SetScreenSize(64, 48);
  desk.SetLogging(false);
  desk.SetLogClockAndPump(false);
  desk.SetExecutablePath(path);
  desk.AddWindow("w", {0, 0, 10, 10}, true);
  desk.AddProcess("notepad.exe");
  desk.AddFile("C:\\a.txt");
  desk.SetLocalStart(2026, 12, 20, 8, 29, 50);
  {
    Host host(desk);
    if (host.Create()) {
      static constexpr uint32_t kKeys[][2] = {{2, 116}, {2, 117}, {1, 'P'}, {0, 121},
                                              {1, 123}, {0, 116}, {0, 117}, {4, 65}};
      for (size_t i = 0; i < events.size(); ++i) {
        const auto b = static_cast<unsigned char>(events[i]);
        const uint64_t at = 100 + i * 250 + (b % 7) * 31;
        switch (b >> 5) {
          case 0:
          case 1:
          case 2: desk.ScheduleKeys(at, kKeys[b & 7][0], kKeys[b & 7][1]); break;
          case 3: desk.ScheduleKeyEvent(at, 0x41 + (b & 7), (b & 8) != 0); break;
          case 4: desk.ScheduleTrayClick(at); break;
          case 5: desk.ScheduleMenuItem(at, kMenuItemInfo); break;
          default: break;
        }
      }
      desk.ScheduleKeys(20000, 1, 'P');
      desk.SetPumpBudget(20000, [&host] { host.Fields().Running = false; });
      desk.ScheduleMenuItem(21000, kMenuItemQuit);
      desk.RunMessageLoop(22000);
      host.FormDestroy();
    }
  }
  unlink(path);
  // The balance of a run: whatever path it took, nothing is left held.
  if (desk.OpenDCs() != 0 || desk.OpenHandles() != 0 || desk.LiveComObjects() != 0 || desk.OpenMixers() != 0 ||
      desk.InstalledHooks() != 0 || desk.ClipboardOpen() || desk.OpenSplashes() != 0 || desk.InformationDialogShowing())
    abort();
}
