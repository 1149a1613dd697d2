// The host window and its message processing: timers that reach OnTimer
// only through the pump, hotkeys one program at a time, message boxes that
// wait for their user while the host's timers go on, and the end of the
// application's loop.
#include <vector>

#include "contract.h"

namespace tamblo::contract {

namespace {

// Drives one desktop's host through its timers, hotkeys and message boxes and reports how each
// behaves. A recorder stands in as the host's event sink for the run and collects the ids of
// timers and hotkeys. Those ids are expected only while messages are processed, so a typical step
// sets something up, pumps for a fixed time and then compares the recorded list, emptied
// beforehand where older entries would count. The steps share one timer id and one key
// combination, so the order matters: each leaves the timer and the key free for the next.
class Recorder : public DesktopEvents {
 public:
  void OnHotkey(int32_t id) override { hotkeys.push_back(id); }
  void OnTimer(int timerId) override { timers.push_back(timerId); }
  void OnTrayClick() override {}
  void OnMenuItem(int) override {}
  void OnCloseRequest() override {}
  std::vector<int32_t> hotkeys;
  std::vector<int> timers;
};

// Processes messages for `ms` milliseconds, as the runner's waits do.
void PumpFor(HostService& host, SystemService& system, uint32_t ms) {
  // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 it
  // gives 32 ms.
  const uint32_t start = system.GetTickCount();
  while (system.GetTickCount() - start < ms) {
    host.ProcessMessages();
    // The short sleep keeps the loop from spinning, yet is far below the 50 ms interval, so ticks
    // are not merged between two pumps.
    system.Sleep(5);
  }
  // Delivers what fell due during the last sleep.
  host.ProcessMessages();
}

// True for an empty list, so a caller that needs events must check the count as well.
template <typename T>
bool All(const std::vector<T>& list, T value) {
  for (const T& v : list) {
    if (v != value) return false;
  }
  return true;
}

constexpr int kTimer = 7001;
constexpr uint32_t kCtrlShift = win::kModControl | win::kModShift, kF9 = 0x78, kF10 = 0x79;
// The ids differ so that a refusal of kSameKey comes from the key combination and not from a
// reused id.
constexpr int32_t kHotkey = 7101, kSameKey = 7102, kHeldKey = 7103;
const char kBoxCaption[] = "Tamblo Contract Box";
const char kBoxText[] = "Contract 消息框";

}  // namespace

void RunHostContract(Desk& desk, Report& report) {
  HostService& host = desk.Desktop().host;
  DialogService& dialogs = desk.Desktop().dialogs;
  SystemService& system = desk.Desktop().system;
  const std::string what = "host: ";
  DesktopEvents* const previous = host.Events();
  Recorder seen;
  host.SetEvents(&seen);
  const WindowHandle window = host.HostWindow();

  // ---- the host window ----
  report.Check(window != 0 && desk.WindowExists(window), what + "HostWindow is a window");
  report.Check(!desk.WindowVisible(window), what + "and it is hidden");
  report.Check(!host.Terminated(), what + "Terminated is false while the program runs");

  // ---- timers ----
  host.SetTimer(kTimer, 50);
  // Sleeping without a pump lets four intervals of 50 ms pass; the first was due at 50, hence 150
  // ms overdue. Missed intervals do not pile up, so one tick is expected and not four.
  system.Sleep(200);
  const size_t unpumped = seen.timers.size();
  host.ProcessMessages();
  report.Check(unpumped == 0, what + "a due timer does not fire before messages are processed: " +
                                  std::to_string(unpumped) + " ticks");
  report.Check(seen.timers.size() == 1,
               what + "a timer 150 ms overdue fires once at the next pump: " + std::to_string(seen.timers.size()));
  seen.timers.clear();
  PumpFor(host, system, 500);
  const size_t ticks = seen.timers.size();
  // Ideally 500 / 50 = 10 ticks; 11 allows one at the edge, and 3 tolerates a slow or coarse
  // clock.
  report.Check(ticks >= 3 && ticks <= 11 && All(seen.timers, kTimer),
               what + "a 50 ms timer fires about every 50 ms with its id: " + std::to_string(ticks) + " in 500 ms");
  // With a minute to wait, a tick within the next 300 ms could only come from the old 50 ms
  // interval.
  host.SetTimer(kTimer, 60000);
  seen.timers.clear();
  PumpFor(host, system, 300);
  report.Check(seen.timers.empty(),
               what + "SetTimer of the same id replaces its interval: " + std::to_string(seen.timers.size()));
  host.SetTimer(kTimer, 50);
  PumpFor(host, system, 120);
  host.KillTimer(kTimer);
  // Cleared after the kill, so that ticks from the 120 ms the timer ran are not counted against
  // it.
  seen.timers.clear();
  PumpFor(host, system, 300);
  report.Check(seen.timers.empty(), what + "KillTimer stops it: " + std::to_string(seen.timers.size()));

  // ---- hotkeys ----
  report.Check(host.RegisterHotKey(window, kHotkey, kCtrlShift, kF9), what + "RegisterHotKey of Ctrl+Shift+F9");
  report.Check(!host.RegisterHotKey(window, kSameKey, kCtrlShift, kF9),
               what + "registering the same key again, under another id, fails");
  desk.PressKeys(kCtrlShift, kF9);
  PumpFor(host, system, 300);
  // Comparing whole lists checks the number of calls and the id at once.
  report.Check(seen.hotkeys == std::vector<int32_t>{kHotkey},
               what + "the user's Ctrl+Shift+F9 reaches OnHotkey once with its id: " +
                   std::to_string(seen.hotkeys.size()) + " calls");
  report.Check(host.UnregisterHotKey(window, kHotkey), what + "UnregisterHotKey");
  report.Check(!host.UnregisterHotKey(window, kHotkey), what + "a second UnregisterHotKey fails");
  seen.hotkeys.clear();
  desk.PressKeys(kCtrlShift, kF9);
  PumpFor(host, system, 300);
  report.Check(seen.hotkeys.empty(), what + "an unregistered hotkey reaches nothing");
  const bool free = host.RegisterHotKey(window, kSameKey, kCtrlShift, kF9);
  report.Check(free, what + "the key unregistered is free for another id");
  if (free) host.UnregisterHotKey(window, kSameKey);
  if (!desk.HoldHotKeyElsewhere(kCtrlShift, kF10)) {
    report.Check(false, what + "another program could not register Ctrl+Shift+F10");
  } else {
    const bool taken = host.RegisterHotKey(window, kHeldKey, kCtrlShift, kF10);
    // A registration that wrongly succeeded is dropped here, or the second attempt with the same
    // id and key would fail for the wrong reason.
    if (taken) host.UnregisterHotKey(window, kHeldKey);
    desk.ReleaseHotKeysElsewhere();
    report.Check(!taken, what + "RegisterHotKey of a key another program holds fails");
    const bool after = host.RegisterHotKey(window, kHeldKey, kCtrlShift, kF10);
    if (after) host.UnregisterHotKey(window, kHeldKey);
    report.Check(after, what + "and succeeds once it lets go");
  }

  // ---- message boxes ----
  struct BoxCase {
    const char* name;
    bool byClose;
    const char* resultModelOnly;  // why the real desktop's result differs, or nullptr
  } const boxes[] = {
      {"a box its user closes with OK returns IDOK", false, nullptr},
      {"a box with only OK that its user closes with its close command returns IDOK", true,
       "Wine's box returns IDCANCEL when closed by Esc or its close command; Windows documents IDOK for a box whose "
       "only button is OK"},
  };
  for (const BoxCase& c : boxes) {
    const std::string name = what + c.name;
    host.SetTimer(kTimer, 50);
    seen.timers.clear();
    // Arranged before the box opens, because MessageBoxA does not return until somebody has closed
    // it.
    desk.CloseNextMessageBox(500, c.byClose);
    const int result = dialogs.MessageBoxA(window, kBoxText, kBoxCaption, win::kMbOk);
    const size_t during = seen.timers.size();
    host.KillTimer(kTimer);
    const Desk::SeenMessageBox box = desk.LastClosedMessageBox();
    // Only the result is skipped on a real desktop; the caption, text, owner and timer checks
    // below still run for that case.
    if (c.resultModelOnly && !desk.Simulated())
      report.Skip(name + ": " + std::to_string(result), c.resultModelOnly);
    else
      report.Check(result == win::kIdOk, name + ": " + std::to_string(result));
    report.Check(box.caption == kBoxCaption && box.text == kBoxText && box.owner == window,
                 name + ": the user saw \"" + box.caption + "\", \"" + box.text + "\", owned by " +
                     (box.owner == window ? "the host window" : "another window"));
    report.Check(during >= 3,
                 name + ": the host's 50 ms timer went on while it was open: " + std::to_string(during) + " ticks");
  }

  report.Check(desk.CloseMainFormEndsTheLoop(), what + "CloseMainForm from a timer ends the application's loop");
  // The recorder is a local object, so the host must not keep pointing at it after the return.
  host.SetEvents(previous);
}

}  // namespace tamblo::contract
