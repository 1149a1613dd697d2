/*
 * Runs the complete runner on a simulated desktop, from start-up to quitting, in virtual time. A
 * packaged script goes into a session, whose start reads the package, puts up the tray icon and
 * registers the hotkeys; keys, menu items and actions are then scheduled and delivered while the
 * message loop runs. The loop takes the absolute time at which to stop, so a second call needs a
 * later time than the first. Script progress is read from the logged cursor moves, and the rest
 * from the tray state, the hotkey table and the host's fields.
 */
#include "host/host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "host/sim_session.h"
#include "sim_fixture.h"

namespace tamblo {
namespace {

using Marks = std::vector<int>;

class HostTest : public ::testing::Test {
 protected:
  // Declared before the session, which works on it, so it is destroyed after the session.
  SimDesktop desk;
  std::unique_ptr<SimSession> session;
  // Points into the session, or at a test's own Host, and owns nothing. It is null until a start,
  // so F() must not be called earlier.
  Host* host = nullptr;

  bool Start(const std::vector<std::string>& lines) { return StartWithBytes(PackagedRunner(lines)); }
  // Returns what the start-up returned: false means the runner gave up, as when the tray icon is
  // refused for good.
  bool StartWithBytes(const std::string& bytes) {
    session = std::make_unique<SimSession>(desk, bytes);
    host = &session->GetHost();
    return session->Start();
  }
  HostFields& F() { return host->Fields(); }

  Marks RunMarks() const {
    Marks out;
    for (const SimCall& call : desk.Log()) {
      // A mark moves the cursor to an x equal to its number, and atoi stops at the comma before y.
      // Any other cursor move in a script would be counted as a mark too.
      if (call.name == "SetCursorPos") out.push_back(atoi(call.args.c_str()));
    }
    return out;
  }
  // Gives the virtual time of each mark in the same order as RunMarks, so the two lists can be
  // read side by side.
  std::vector<uint64_t> MarkTimes() const {
    std::vector<uint64_t> out;
    for (const SimCall& call : desk.Log()) {
      if (call.name == "SetCursorPos") out.push_back(call.time);
    }
    return out;
  }
};

TEST_F(HostTest, HeaderForms) {
  // An id and a registration are separate things. A start text with a "+" gets an id even when its
  // key is unknown, as in "[CTRL+SHIFT+F5]", and a stop text gets one unless it is "无". A start
  // key without a modifier, such as F10, gets no id but is registered all the same.
  struct Case {
    const char* header;
    bool start;  // a start hotkey with a modifier gets an id in 2011..12010
    bool stop;   // a stop hotkey gets an id in 12012..22011
    // Registered besides Alt+P: start and stop (modifiers, vk), 0 vk when none.
    uint32_t startMods, startVk, stopMods, stopVk;
  } cases[] = {
      {"[CTRL+F5]<CTRL+F6>", true, true, 2, 116, 2, 117},
      {"[F10]<无>", false, false, 0, 121, 0, 0},
      {"[自启动]<ALT+F12>", false, true, 0, 0, 1, 123},
      {"[无]<无>", false, false, 0, 0, 0, 0},
      {"[SHIFT+A]<F6>", true, true, 4, 65, 0, 117},
      {"[CTRL+SHIFT+F5]<无>", true, false, 0, 0, 0, 0},  // key "SHIFT+F5" is no key name
      {"[自启动+F5]<无>", true, false, 0, 0, 0, 0},      // "自启动" is no modifier
      {"[F5]<自启动>", false, true, 0, 116, 0, 0},       // stop "自启动" is just an unknown key
      {"[ctrl+F5]<ESC>", true, true, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    SimDesktop fresh;
    SimSession s(fresh, PackagedRunner({c.header, "demo", "a", "结束"}));
    Host& h = s.GetHost();
    ASSERT_TRUE(s.Start());
    const HostFields& fields = h.Fields();
    const auto& keys = fresh.HotKeys();
    ASSERT_TRUE(keys.count(kEmergencyHotkeyId));
    EXPECT_EQ(keys.at(kEmergencyHotkeyId).modifiers, 1u);
    EXPECT_EQ(keys.at(kEmergencyHotkeyId).vk, 80u);
    if (c.start) {
      EXPECT_GE(fields.StartHotkeyId, 2011);
      EXPECT_LE(fields.StartHotkeyId, 12010);
    } else {
      EXPECT_EQ(fields.StartHotkeyId, 0);
    }
    if (c.stop) {
      EXPECT_GE(fields.StopHotkeyId, 12012);
      EXPECT_LE(fields.StopHotkeyId, 22011);
    } else {
      EXPECT_EQ(fields.StopHotkeyId, 0);
    }
    // One entry for Alt+P, and each comparison adds 1 when that hotkey is expected to be
    // registered.
    size_t expected = 1 + (c.startVk != 0) + (c.stopVk != 0);
    EXPECT_EQ(keys.size(), expected);
    if (c.startVk) {
      // For a start key without a modifier this looks up id 0, under which such a key is
      // registered.
      ASSERT_TRUE(keys.count(fields.StartHotkeyId));
      EXPECT_EQ(keys.at(fields.StartHotkeyId).modifiers, c.startMods);
      EXPECT_EQ(keys.at(fields.StartHotkeyId).vk, c.startVk);
    }
    if (c.stopVk) {
      ASSERT_TRUE(keys.count(fields.StopHotkeyId));
      EXPECT_EQ(keys.at(fields.StopHotkeyId).modifiers, c.stopMods);
      EXPECT_EQ(keys.at(fields.StopHotkeyId).vk, c.stopVk);
    }
    // Alt+P is registered first.
    ASSERT_FALSE(fresh.CallsTo("RegisterHotKey").empty());
    // Windows refuses a combination that is already registered, so going first keeps a script
    // header from taking Alt+P away from the emergency stop.
    EXPECT_EQ(fresh.CallsTo("RegisterHotKey")[0], "RegisterHotKey(65552, 35928, 1, 80)");
  }
}

TEST_F(HostTest, IdentifiersAreTheSameAtEveryStart) {
  ASSERT_TRUE(Start({"[CTRL+F5]<CTRL+F6>", "demo", "a", "结束"}));
  SimDesktop other;
  SimSession s(other, PackagedRunner({"[CTRL+F5]<CTRL+F6>", "demo", "a", "结束"}));
  Host& second = s.GetHost();
  s.Start();
  EXPECT_EQ(second.Fields().StartHotkeyId, F().StartHotkeyId);
  EXPECT_EQ(second.Fields().StopHotkeyId, F().StopHotkeyId);
  // The start and stop ids come from ranges that don't overlap, 2011..12010 and 12012..22011, so a
  // hotkey message can't be mistaken for the other one.
  EXPECT_NE(F().StartHotkeyId, F().StopHotkeyId);
}

TEST_F(HostTest, StartUpStateAndHint) {
  ASSERT_TRUE(Start({"[CTRL+F5]<CTRL+F6>", "演示", "a", "结束"}));
  EXPECT_EQ(desk.TrayState().hint, "欢迎使用ZirbTamblo[演示]");
  EXPECT_EQ(F().PackageName, "演示");
  EXPECT_FALSE(desk.MainFormShown());
  // The timer runs after every one of these starts, even though this header asks for no automatic
  // start; it is switched off later, once it has fired.
  EXPECT_TRUE(desk.TimerActive(kAutoTimerId));
  EXPECT_TRUE(desk.TrayState().created);
  EXPECT_TRUE(desk.TrayState().applicationIcon);
  EXPECT_TRUE(desk.ErrorMessages().empty());
}

TEST_F(HostTest, LongNamesShowOnly127BytesOfTheHint) {
  ASSERT_TRUE(Start({"[F5]<F6>", std::string(200, 'n'), "a", "结束"}));
  // The tray keeps the full hint, but the shell's tip buffer has 128 bytes with the closing zero,
  // so 127 are shown.
  EXPECT_EQ(desk.TrayShownHint().size(), 127u);
  EXPECT_EQ(desk.TrayShownHint(), desk.TrayState().hint.substr(0, 127));
}

TEST_F(HostTest, StartAndStopHotkeys) {
  ASSERT_TRUE(Start({"[CTRL+F5]<CTRL+F6>", "demo", "skip", Mark(1), "延时[10]分", Mark(3), "结束"}));
  desk.ScheduleKeys(1000, win::kModControl, 116);
  bool animatedDuringRun = false;
  // The run takes place inside the handling of the start key, and its delay pumps messages. That
  // is how this action can look at the state halfway, and how the stop key at 3000 gets through.
  desk.ScheduleAction(2000, [&] { animatedDuringRun = desk.TrayState().animate && F().Running; });
  desk.ScheduleKeys(3000, win::kModControl, 117);
  desk.RunMessageLoop(5000);
  EXPECT_TRUE(animatedDuringRun);
  EXPECT_EQ(RunMarks(), Marks({1}));
  EXPECT_FALSE(F().Running);
  EXPECT_FALSE(desk.TrayState().animate);
  EXPECT_TRUE(desk.TrayState().applicationIcon);
  // The stop steps trim, and so does the end of the run.
  EXPECT_GE(desk.TrimCount(), 2);
  // A stopped run leaves the start-up hint alone; a run that ends through an error replaces it.
  EXPECT_EQ(desk.TrayState().hint, "欢迎使用ZirbTamblo[demo]");
}

TEST_F(HostTest, AltPStopsARunAndOtherwiseOnlyResetsTheIcon) {
  ASSERT_TRUE(Start({"[F10]<无>", "demo", "skip", Mark(1), "延时[10]分", Mark(3), "结束"}));
  // No run is active at this point, so this press takes the idle path: icon reset, one trim,
  // nothing executed.
  desk.ScheduleKeys(200, win::kModAlt, 'P');
  desk.RunMessageLoop(300);
  EXPECT_FALSE(F().Running);
  EXPECT_TRUE(desk.TrayState().applicationIcon);
  EXPECT_EQ(desk.TrimCount(), 1);
  EXPECT_TRUE(RunMarks().empty());

  desk.ScheduleKeys(500, 0, 121);  // F10 without modifier starts
  desk.ScheduleKeys(1500, win::kModAlt, 'P');
  desk.RunMessageLoop(3000);
  EXPECT_EQ(RunMarks(), Marks({1}));
  EXPECT_FALSE(F().Running);
}

// The emergency stop lets go of the keys and buttons the runner pressed and
// has not released; every other end of a run leaves them held, as the
// script left them.
TEST(HostHeldInput, OnlyTheEmergencyStopReleasesThem) {
  enum Event { kNone, kAltP, kStopHotkey, kQuit };
  // The second row matters most: the run starts at 500 and is over by about 1500, yet Alt+P at
  // 5000 still releases the input. The record of held keys therefore has to outlive the run.
  struct Case {
    const char* name;
    const char* delay;  // the line that waits after the presses
    Event event;
    uint64_t at;
    bool released;
  } cases[] = {
      {"Alt+P during the run", "延时[10]秒", kAltP, 2000, true},
      {"Alt+P after the run has ended", "延时[1]秒", kAltP, 5000, true},
      {"the stop hotkey", "延时[10]秒", kStopHotkey, 2000, false},
      {"the end of the run", "延时[1]秒", kNone, 0, false},
      {"the error path", "延时[x]秒", kNone, 0, false},
      {"quitting from the tray menu", "延时[10]秒", kQuit, 2000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimDesktop desk;
    // Ctrl and the left button are pressed and left down, while A and the right button are pressed
    // and let go. Exactly one key and one button remain for the stop to release.
    SimSession session(
        desk, PackagedRunner({"[CTRL+F5]<CTRL+F6>", "demo", "skip", "键盘[CONTROL]按下", "键盘[A]按下", "键盘[A]弹起",
                              "按下鼠标左键", "按下鼠标右键", "弹起鼠标右键", c.delay, "结束"}));
    SimScenario scenario;
    scenario.startAsAUserWould = true;  // Ctrl+F5 at 500 ms
    if (c.event == kAltP) scenario.hotkeys.push_back({c.at, win::kModAlt, 'P'});
    if (c.event == kStopHotkey) scenario.hotkeys.push_back({c.at, win::kModControl, 117});
    if (c.event == kQuit) scenario.menuItems.push_back({c.at, kMenuItemQuit});
    // The end of the session stops as the stop hotkey does and quits: neither lets go.
    scenario.timeLimitMs = 8000;
    ASSERT_TRUE(session.Run(scenario).created);
    // 0x11 is the Ctrl key. Where nothing released it, it must still be down at the end of the
    // session.
    EXPECT_EQ(desk.KeyDownState(0x11), !c.released);
    EXPECT_EQ(desk.LeftButtonDown(), !c.released);
    EXPECT_FALSE(desk.KeyDownState('A'));
    EXPECT_FALSE(desk.RightButtonDown());
    // What the stop sent: Ctrl up (with its scan code) and the left button up, once each.
    const std::vector<std::string> keys = desk.CallsTo("keybd_event");
    // The third argument, 2, marks a key-up event. The script never lifts Ctrl itself, so one such
    // call can come only from the emergency stop.
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "keybd_event(17, 29, 2, 0)"), c.released ? 1 : 0);
    const std::vector<std::string> buttons = desk.CallsTo("mouse_event");
    EXPECT_EQ(std::count(buttons.begin(), buttons.end(), "mouse_event(4, 0, 0, 0, 0)"), c.released ? 1 : 0);
    // The right button's release comes from the script. A second one would mean that the stop also
    // releases input the script had already let go.
    EXPECT_EQ(std::count(buttons.begin(), buttons.end(), "mouse_event(16, 0, 0, 0, 0)"), 1);
  }
}

// A second Alt+P has nothing left to release.
TEST_F(HostTest, AltPReleasesHeldInputOnce) {
  ASSERT_TRUE(Start({"[CTRL+F5]<无>", "demo", "skip", "键盘[SHIFT]按下", "延时[10]秒", "结束"}));
  desk.ScheduleKeys(500, win::kModControl, 116);
  desk.ScheduleKeys(1000, win::kModAlt, 'P');
  desk.ScheduleKeys(2000, win::kModAlt, 'P');
  desk.RunMessageLoop(3000);
  // The whole keyboard log is compared: one press with flag 0 and one release with flag 2, and
  // nothing from the second Alt+P.
  EXPECT_EQ(desk.CallsTo("keybd_event"),
            std::vector<std::string>({"keybd_event(16, 42, 0, 0)", "keybd_event(16, 42, 2, 0)"}));
  EXPECT_FALSE(desk.KeyDownState(0x10));
}

// The runner is in the process list like any other program: ending its
// own process ends the program at once, inside the statement.
TEST_F(HostTest, EndingItsOwnProcessEndsTheProgram) {
  desk.SetOwnExeFile("Demo.exe");
  ASSERT_TRUE(Start({"[CTRL+F5]<无>", "demo", "skip", "当<符合条件>存在进程(demo.EXE)跳到语句[4]", Mark(9), Mark(1),
                     "结束进程[DEMO.exe]", Mark(2), "结束"}));
  desk.ScheduleKeys(500, win::kModControl, 116);
  // Would start another run if the program were still alive, and so add a second mark.
  desk.ScheduleKeys(2000, win::kModControl, 116);
  desk.RunMessageLoop(5000);
  EXPECT_EQ(RunMarks(), Marks({1}));
  EXPECT_TRUE(desk.ProgramEnded());
  EXPECT_TRUE(desk.Terminated());
  EXPECT_EQ(desk.Now(), 500u);  // the message loop ended with the process
  // The sudden end still takes the hotkeys, the tray icon and the open handles with it.
  EXPECT_TRUE(desk.HotKeys().empty());
  EXPECT_TRUE(desk.TrayState().removed);
  EXPECT_EQ(desk.OpenHandles(), 0u);
}

TEST_F(HostTest, AutomaticStartRunsOnceAfter100Ms) {
  ASSERT_TRUE(Start({"[自启动]<ALT+F12>", "demo", Mark(0), Mark(1), "结束"}));
  // Long after the first tick at 100 ms, so a timer that was left on would show up as further
  // marks.
  desk.RunMessageLoop(10000);
  EXPECT_EQ(RunMarks(), Marks({1}));
  EXPECT_EQ(MarkTimes(), std::vector<uint64_t>({100}));
  EXPECT_FALSE(desk.TimerActive(kAutoTimerId));
  EXPECT_FALSE(F().Running);
}

TEST_F(HostTest, AutomaticStartIsStoppedByItsStopHotkey) {
  ASSERT_TRUE(Start({"[自启动]<ALT+F12>", "demo", "skip", Mark(1), "延时[1]分", Mark(3), "结束"}));
  desk.ScheduleKeys(5000, win::kModAlt, 123);
  // The delay would end at about 60100. The loop runs past that, so the missing mark 3 is due to
  // the stop key and not to a loop that ended too soon.
  desk.RunMessageLoop(120000);
  EXPECT_EQ(RunMarks(), Marks({1}));
  EXPECT_FALSE(F().Running);
}

TEST_F(HostTest, AutomaticStartNeedsTheExactText) {
  // Extra text, a leading blank and the word on the stop side: none of them counts as an automatic
  // start.
  for (const char* header : {"[自启动+F5]<无>", "[ 自启动]<无>", "[F5]<自启动>"}) {
    SCOPED_TRACE(header);
    SimDesktop fresh;
    SimSession s(fresh, PackagedRunner({header, "demo", "skip", Mark(1), "结束"}));
    s.Start();
    fresh.RunMessageLoop(5000);
    EXPECT_TRUE(fresh.CallsTo("SetCursorPos").empty());
    // The timer is switched off on its tick even when there is nothing to start.
    EXPECT_FALSE(fresh.TimerActive(kAutoTimerId));
  }
}

TEST_F(HostTest, StartHotkeyDuringARunStartsANestedRun) {
  // The outer run sets mark 1 at 500 and waits until 1500. The press at 700 starts a second run
  // inside that wait; it sets mark 1, waits until 1700, sets mark 3 and clears Running. Back in
  // the outer run the flag is already off, so its own mark 3 never comes.
  ASSERT_TRUE(Start({"[CTRL+F5]<CTRL+F6>", "demo", "skip", Mark(1), "延时[1]秒", Mark(3), "结束"}));
  desk.ScheduleKeys(500, win::kModControl, 116);
  desk.ScheduleKeys(700, win::kModControl, 116);
  desk.RunMessageLoop(10000);
  // The nested run goes to its end; the outer run then ends at its next check.
  EXPECT_EQ(RunMarks(), Marks({1, 1, 3}));
  EXPECT_EQ(MarkTimes(), std::vector<uint64_t>({500, 700, 1700}));
  EXPECT_FALSE(F().Running);
  // Both levels must give back their depth, or later starts would run into the nesting limit
  // early.
  EXPECT_EQ(host->Context().depth, 0);
}

TEST_F(HostTest, NestedRunEndingThroughAnErrorLetsTheOuterRunGoOn) {
  // The outer run restarts at line 1 and waits inside a sub-script. The
  // nested run, started meanwhile, finds SubScriptName set, so its 运行脚本[]
  // does nothing and it fails on line 3; the outer run then goes on.
  ASSERT_TRUE(Start({"[CTRL+F5]<无>", "demo", "跳到语句[4]", "运行脚本[]", "延时[x]秒", "运行脚本[sub]", Mark(5),
                     "结束", "sub", "s", "延时[1]秒", "结束"}));
  desk.ScheduleKeys(100, win::kModControl, 116);
  desk.ScheduleKeys(300, win::kModControl, 116);
  desk.RunMessageLoop(10000);
  EXPECT_EQ(RunMarks(), Marks({5}));
  // An error leaves Running set, so the outer run's next check passes and it sets mark 5 when its
  // wait is over at 1100.
  EXPECT_EQ(MarkTimes(), std::vector<uint64_t>({1100}));
  // The nested run's error hint stays, because the outer run's normal end doesn't put the old one
  // back.
  EXPECT_EQ(desk.TrayState().hint, "欢迎使用Zirb按键");
  EXPECT_FALSE(F().Running);
}

TEST_F(HostTest, HeldStartHotkeyIsBoundedByTheNestingLimit) {
  ASSERT_TRUE(Start({"[CTRL+F5]<无>", "demo", "skip", "延时[1]秒", Mark(2), "结束"}));
  // The 200 presses fall between 100 and 299, all within the first run's one-second delay, so each
  // new run starts inside the wait of the one before until the limit turns further ones away.
  for (int i = 0; i < 200; ++i) desk.ScheduleKeys(100 + static_cast<uint64_t>(i), win::kModControl, 116);
  desk.RunMessageLoop(60000);
  // Refused starts have to leave the depth balanced as well. A leak here would block the start
  // hotkey for good, which the later press at 70000 would reveal.
  EXPECT_EQ(host->Context().depth, 0);
  EXPECT_FALSE(RunMarks().empty());
  // The hotkeys still work afterwards.
  desk.ClearLog();
  desk.ScheduleKeys(70000, win::kModControl, 116);
  desk.RunMessageLoop(80000);
  EXPECT_EQ(RunMarks(), Marks({2}));
}

TEST_F(HostTest, RunErrorLeavesRunningSetAndTheErrorHint) {
  ASSERT_TRUE(Start({"[CTRL+F5]<CTRL+F6>", "demo", "skip", "延时[1.5]秒", "结束"}));
  desk.ScheduleKeys(100, win::kModControl, 116);
  desk.RunMessageLoop(1000);
  EXPECT_EQ(desk.TrayState().hint, "欢迎使用Zirb按键");
  // The error path restores the icon and hint but doesn't clear the flag, so Running alone doesn't
  // tell whether a script is executing. The stop hotkey below clears it.
  EXPECT_TRUE(F().Running);
  EXPECT_FALSE(desk.TrayState().animate);
  EXPECT_TRUE(desk.MessageBoxes().empty());
  EXPECT_TRUE(desk.ErrorMessages().empty());
  desk.ScheduleKeys(1100, win::kModControl, 117);
  desk.RunMessageLoop(2000);
  EXPECT_FALSE(F().Running);
}

TEST_F(HostTest, NoMainSectionRunsNothing) {
  // There is no "结束" line, so the package holds no complete section to run.
  ASSERT_TRUE(Start({"[CTRL+F5]<无>", "demo", "a", Mark(1)}));
  desk.ScheduleKeys(100, win::kModControl, 116);
  desk.RunMessageLoop(1000);
  EXPECT_TRUE(RunMarks().empty());
  EXPECT_FALSE(F().Running);
  // Looks in the log and not at the tray state, which would also read false after a short run had
  // switched the animation on and off.
  EXPECT_TRUE(desk.CallsTo("TraySetAnimate(true)").empty());
}

TEST_F(HostTest, QuittingDuringARun) {
  ASSERT_TRUE(Start({"[CTRL+F5]<CTRL+F6>", "demo", "skip", "延时[10]分", Mark(2), "结束"}));
  desk.ScheduleKeys(100, win::kModControl, 116);
  desk.ScheduleMenuItem(500, kMenuItemQuit);
  desk.RunMessageLoop(100000);
  EXPECT_TRUE(desk.Terminated());
  // Quitting at 500 has to break the ten-minute delay almost at once, or the process would linger
  // without its user knowing.
  EXPECT_LE(desk.Now(), 502u);
  EXPECT_TRUE(RunMarks().empty());
  // Taken before the clean-up, so the expected text below doesn't depend on what FormDestroy does
  // to the fields.
  const int32_t start = F().StartHotkeyId, stop = F().StopHotkeyId;
  host->FormDestroy();
  EXPECT_TRUE(desk.TrayState().removed);
  EXPECT_TRUE(desk.HotKeys().empty());
  // The order is fixed: start, stop, and the emergency hotkey last.
  EXPECT_EQ(desk.CallsTo("UnregisterHotKey"),
            std::vector<std::string>({"UnregisterHotKey(65552, " + std::to_string(start) + ")",
                                      "UnregisterHotKey(65552, " + std::to_string(stop) + ")",
                                      "UnregisterHotKey(65552, 35928)"}));
}

TEST_F(HostTest, PlainRunnerWithoutPackage) {
  // Program bytes that end in four zero bytes carry no package. Start-up accepts this: the name
  // stays empty, and Alt+P is the one hotkey registered.
  ASSERT_TRUE(StartWithBytes(std::string(1024, 'M') + std::string(4, '\0')));
  EXPECT_EQ(desk.TrayState().hint, "欢迎使用ZirbTamblo[]");
  EXPECT_EQ(desk.HotKeys().size(), 1u);
  EXPECT_FALSE(desk.MainFormShown());
  desk.ScheduleMenuItem(1000, kMenuItemQuit);
  desk.RunMessageLoop(5000);
  EXPECT_TRUE(desk.Terminated());
  EXPECT_TRUE(desk.CallsTo("SetCursorPos").empty());
}

TEST_F(HostTest, ExecutableThatCannotBeOpened) {
  desk.SetExecutablePath("C:\\nonexistent\\tamblo.exe");  // no such file among the desktop's files
  // Built without a session so that it reads the path set above and not prepared bytes.
  Host plain(desk);
  host = &plain;
  EXPECT_TRUE(host->Create());
  ASSERT_EQ(desk.ErrorMessages().size(), 1u);
  EXPECT_EQ(desk.ErrorMessages()[0],
            "Cannot open file \"C:\\nonexistent\\tamblo.exe\". The system cannot find the path specified.");
  EXPECT_TRUE(desk.HotKeys().empty());
  // The hint lacks the brackets that even an empty name gets, and the form is shown below. The
  // failed open cuts the start-up short, although Create still returns true.
  EXPECT_EQ(desk.TrayState().hint, "欢迎使用ZirbTamblo");
  EXPECT_TRUE(F().PackageName.empty());
  EXPECT_TRUE(desk.MainFormShown());
}

TEST_F(HostTest, RefusedTrayIconEndsTheProgramAfterAMinute) {
  desk.RefuseTrayIcon(true);
  EXPECT_FALSE(Start({"[F5]<F6>", "demo", "a", "结束"}));
  EXPECT_EQ(desk.ErrorMessages(), std::vector<std::string>({"Cannot create shell notification icon"}));
  // The icon comes before the hotkeys, so a runner that gives up has registered none.
  EXPECT_TRUE(desk.HotKeys().empty());
  EXPECT_EQ(desk.Now(), 60000u);
  EXPECT_EQ(desk.CallsTo("TrayCreate").size(), 61u);  // at 0 s, then each second
}

// At logon the notification area may come up after the runner: the icon is
// asked for again until it is there, and start-up goes on as usual.
TEST_F(HostTest, TrayIconRefusedAtFirstIsAskedForAgain) {
  desk.RefuseTrayIcon(true);
  // The tries at 0, 1, 2, 3 and 4 seconds are refused and the one at 5 seconds succeeds, which
  // makes the six calls checked below.
  desk.ScheduleAction(4500, [this] { desk.RefuseTrayIcon(false); });
  ASSERT_TRUE(Start({"[F5]<F6>", "demo", "skip", Mark(1), "结束"}));
  EXPECT_TRUE(desk.ErrorMessages().empty());
  EXPECT_EQ(desk.CallsTo("TrayCreate").size(), 6u);
  EXPECT_TRUE(desk.TrayState().created);
  EXPECT_EQ(desk.HotKeys().size(), 3u);
  // Start-up has already used up several virtual seconds, so the times are counted from now.
  desk.ScheduleKeys(desk.Now() + 100, 0, 116);
  desk.RunMessageLoop(desk.Now() + 1000);
  EXPECT_EQ(RunMarks(), Marks({1}));
}

TEST_F(HostTest, StartWithoutModifierAndNoStopPassesTwoTests) {
  // Start id 0 and stop id 0: the stop steps follow the run.
  ASSERT_TRUE(Start({"[F10]<无>", "demo", "skip", Mark(1), "结束"}));
  desk.ScheduleKeys(100, 0, 121);
  desk.RunMessageLoop(1000);
  EXPECT_EQ(RunMarks(), Marks({1}));
  // One trim comes from the end of the run and one from the stop steps: the message with id 0
  // matches the start id first and, once the run has returned, the stop id as well.
  EXPECT_EQ(desk.TrimCount(), 2);
  EXPECT_FALSE(F().Running);
}

}  // namespace
}  // namespace tamblo
