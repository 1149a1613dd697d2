// The platform contracts against the simulated desktop: the same case
// tables that win32_layer_test runs against the Win32 layer under Wine.
#include <gtest/gtest.h>

#include <vector>

#include "contract.h"
#include "platform/sim/sim_desktop.h"
#include "sysops/windows_processes.h"

namespace tamblo::contract {
namespace {

class SimDesk : public Desk {
 public:
  SimDesktop sim;

  const tamblo::Desktop& Desktop() override { return sim; }
  bool Simulated() const override { return true; }

  std::string FreshFolder() override {
    const std::string folder = "C:\\Contract\\Case" + std::to_string(++folders_);
    sim.AddFile(folder, 0x10);
    return folder + "\\";
  }
  void MakeFile(const std::string& path) override { sim.AddFile(path); }
  void MakeFileWithBytes(const std::string& path, const std::string& bytes) override {
    sim.AddFileWithBytes(path, bytes);
  }
  // A handle that shares reading takes nothing from a reader that shares
  // reading and writing; only an exclusive one is modelled.
  bool HoldFile(const std::string& path, Hold hold) override {
    if (hold == Hold::Exclusively) sim.LockFileElsewhere(path);
    if (hold == Hold::WithDeleteAccess) sim.HoldFileWithDeleteAccess(path);
    return true;
  }
  void ReleaseFiles() override { sim.UnlockFiles(); }
  void MakeDirectory(const std::string& path) override { sim.AddFile(path, 0x10); }
  bool PathExists(const std::string& path) override { return sim.FileExistsInModel(path); }
  bool SetWorkingDirectory(const std::string& folder) override {
    sim.SetCurrentDirectory(folder);
    return sim.CurrentDirectory() == folder;
  }

  WindowHandle MakeWindow(const std::string& title) override { return sim.AddWindow(title, {10, 20, 110, 80}); }
  void DestroyWindow(WindowHandle window) override { sim.RemoveWindow(window); }
  bool WindowExists(WindowHandle window) override { return sim.Window(window) != nullptr; }
  bool WindowVisible(WindowHandle window) override { return sim.Window(window) && sim.Window(window)->visible; }

  bool StartNotepad() override {
    notepad_ = sim.AddProcess("notepad.exe");
    return true;
  }
  bool NotepadRunning() override {
    for (const SimProcess& p : sim.Processes()) {
      if (p.pid == notepad_) return true;
    }
    return false;
  }
  bool StartModelProcess(const std::string& exeFile, bool opens) override {
    sim.AddProcess(exeFile, opens);
    return true;
  }
  std::string OwnExeFile() override { return sim.OwnProcess().exeFile; }
  bool KillingItselfEndsTheProgram() override {
    SimDesktop program;
    program.SetOwnExeFile("Tamblo-Contract-Self.exe");
    bool after = false, found = false;
    try {
      found = ProcessExists(program, "tamblo-contract-self.EXE");
      KillProcessByName(program, "TAMBLO-CONTRACT-SELF.EXE");
      after = true;
    } catch (const SimProgramEnded&) {
    }
    return found && !after && program.ProgramEnded() && program.Terminated() && program.OpenHandles() == 0;
  }

  bool KeyIsDown(uint8_t vk, bool) override { return vk == 0x01 ? sim.LeftButtonDown() : sim.KeyDownState(vk); }

  std::string ShowTrayHint(const std::string& hint) override {
    if (!sim.TrayState().created) sim.TrayCreate();
    sim.TraySetHint(hint);
    return sim.TrayShownHint();
  }

  // An audio device has an endpoint volume too.
  bool SetMixerDevices(uint32_t count) override {
    sim.MixerState().devices = count;
    sim.MixerState().endpoint = count > 0;
    return true;
  }

  // Another program cannot open the clipboard while this one has it open.
  bool HoldClipboardElsewhere() override {
    if (sim.ClipboardOpen()) return false;
    sim.HoldClipboardElsewhere(true);
    return true;
  }
  void ReleaseClipboardElsewhere() override { sim.HoldClipboardElsewhere(false); }
  bool ReadClipboardElsewhere(bool& hasText, std::string& text) override {
    if (sim.ClipboardOpen()) return false;
    hasText = sim.ClipboardHasText();
    text = sim.ClipboardText().substr(0, sim.ClipboardText().find('\0'));
    return true;
  }

  // The model's screen is black where nothing was painted.
  bool PaintArea(const ScreenRect& area, uint32_t colour) override {
    sim.FillScreen(area, colour);
    painted_.push_back(area);
    return true;
  }
  void ClearPaint() override {
    for (const ScreenRect& area : painted_) sim.FillScreen(area, 0);
    painted_.clear();
  }

  bool SetTickCount(uint32_t tick) override {
    sim.SetTickBase(tick - static_cast<uint32_t>(sim.Now()));
    return true;
  }

  bool HoldHotKeyElsewhere(uint32_t modifiers, uint32_t vk) override {
    sim.TakeHotKeyElsewhere(modifiers, vk);
    return true;
  }
  void ReleaseHotKeysElsewhere() override { sim.ReleaseHotKeysElsewhere(); }
  void PressKeys(uint32_t modifiers, uint32_t vk) override { sim.ScheduleKeys(sim.Now(), modifiers, vk); }
  // The model's boxes all stay open the time set and return IDOK, as a box
  // with only an OK button does however its user closes it.
  void CloseNextMessageBox(uint32_t afterMs, bool) override {
    sim.SetMessageBoxOpenMs(afterMs);
    boxesBefore_ = sim.MessageBoxes().size();
  }
  SeenMessageBox LastClosedMessageBox() override {
    if (sim.MessageBoxes().size() <= boxesBefore_) return {};
    const SimDialogs::MessageBoxRecord& box = sim.MessageBoxes().back();
    return {box.caption, box.text, box.owner};
  }
  bool CloseMainFormEndsTheLoop() override {
    SimDesktop program;
    struct Closer : DesktopEvents {
      explicit Closer(HostService& h) : host(h) {}
      void OnHotkey(int32_t) override {}
      void OnTimer(int) override { host.CloseMainForm(); }
      void OnTrayClick() override {}
      void OnMenuItem(int) override {}
      void OnCloseRequest() override {}
      HostService& host;
    } closer(program.host);
    program.SetEvents(&closer);
    const bool before = program.Terminated();
    program.SetTimer(1, 50);
    constexpr uint64_t kUntil = 60000;
    program.RunMessageLoop(kUntil);
    return !before && program.Terminated() && program.Now() < kUntil;
  }

 private:
  int folders_ = 0;
  uint32_t notepad_ = 0;
  std::vector<ScreenRect> painted_;
  size_t boxesBefore_ = 0;
};

class GTestReport : public Report {
 public:
  void Check(bool ok, const std::string& what) override { EXPECT_TRUE(ok) << what; }
  void Skip(const std::string&, const char*) override { ++skipped; }
  int skipped = 0;
};

// Every contract on a fresh model. Where a contract opens something of the
// model's (files, mixers, DCs, the clipboard, hotkeys, timers), the model
// must hold none of it afterwards; where the model can show every case, none
// may be skipped.
struct ContractRow {
  const char* name;
  void (*run)(Desk&, Report&);
  bool everyCaseRuns;
  bool (*balanced)(const SimDesktop&);  // null: nothing of the model's to balance
};

// clang-format off
const ContractRow kContracts[] = {
    {"files", RunFilesContract, false, nullptr},
    {"package file", RunPackageFileContract, true, [](const SimDesktop& sim) { return sim.OpenFiles() == 0; }},
    {"windows", RunWindowsContract, false, nullptr},
    {"processes", RunProcessesContract, false, nullptr},
    {"input", RunInputContract, false, nullptr},
    {"tray", RunTrayContract, false, nullptr},
    {"mixer", RunMixerContract, true, [](const SimDesktop& sim) { return sim.OpenMixers() == 0; }},
    {"clipboard", RunClipboardContract, true, [](const SimDesktop& sim) { return !sim.ClipboardOpen(); }},
    {"screen", RunScreenContract, true, [](const SimDesktop& sim) { return sim.OpenDCs() == 0 && !sim.ScreenCaptureHeld(); }},
    {"system", RunSystemContract, true, nullptr},
    {"host", RunHostContract, true, [](const SimDesktop& sim) { return sim.HotKeys().empty() && !sim.TimerActive(7001) && sim.Events() == nullptr; }},
};
// clang-format on

TEST(Contract, EveryServiceOnTheModel) {
  for (const ContractRow& row : kContracts) {
    SCOPED_TRACE(row.name);
    SimDesk desk;
    GTestReport report;
    row.run(desk, report);
    if (row.everyCaseRuns) {
      EXPECT_EQ(report.skipped, 0);
    }
    if (row.balanced) {
      EXPECT_TRUE(row.balanced(desk.sim)) << "the contract left something of the model's open";
    }
  }
}

}  // namespace
}  // namespace tamblo::contract
