// The run `tamblo sim` builds from its options: the simulated desktop set
// up as they say, and the scenario's events and bounds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/cli/sim_scenario.h"

namespace tamblo {
namespace {

// The parse is checked with EXPECT rather than ASSERT because gtest's ASSERT macros work only in
// functions that return void. A bad argument list therefore fails the test with the parser's
// message, but the caller still goes on with whatever options were filled in.
SimOptions Options(const std::vector<std::string>& args) {
  SimOptions options;
  const SimParse parse = ParseSimOptions(args, options);
  EXPECT_EQ(parse.outcome, SimParse::Run) << parse.message;
  return options;
}

TEST(SimScenario, SetsTheDesktopUpAsTheOptionsSay) {
  const SimOptions options = Options({"dir/demo.txt",
                                      "--screen",
                                      "800x600",
                                      "--paint",
                                      "790,590,900,900=0000FF",
                                      "--window",
                                      "W@1,2,3,4",
                                      "--process",
                                      "p.exe",
                                      "--file",
                                      "C:\\a\\b.txt",
                                      "--dir",
                                      "D:\\d",
                                      "--drives",
                                      "CD",
                                      "--cwd",
                                      "C:\\W",
                                      "--clipboard-held",
                                      "--mixer",
                                      "30000",
                                      "--no-mixer",
                                      "--start",
                                      "2026-12-21 08:29:58",
                                      "--press",
                                      "2.5:ctrl+F6",
                                      "--key",
                                      "1:F2",
                                      "--tray-click",
                                      "3",
                                      "--time",
                                      "7",
                                      "--wall-limit",
                                      "5",
                                      "--step-limit",
                                      "99"});
  // BuildSimScenario works on a desktop the caller owns: the state that options describe is put
  // straight into it, while timed events and limits come back in the returned scenario. The checks
  // below follow that split, the desktop first and then the scenario.
  SimDesktop desktop;
  const SimScenario scenario = BuildSimScenario(options, desktop);
  // Nothing of the set-up is left in the log the run prints.
  EXPECT_TRUE(desktop.Log().empty());
  EXPECT_EQ(desktop.ExecutablePath(), kSimPackagePath);
  EXPECT_EQ(desktop.OwnProcess().exeFile, "demo.exe");

  EXPECT_EQ(desktop.Size().x, 800);
  EXPECT_EQ(desktop.Size().y, 600);
  const HandleValue dc = desktop.GetDC(0);
  EXPECT_EQ(desktop.GetPixel(dc, 799, 599), 0xFFu);  // clipped to the screen, painted up to its edge
  // Column 789 is one to the left of the painted area, which begins at 790, so it keeps the
  // unpainted 0.
  EXPECT_EQ(desktop.GetPixel(dc, 789, 599), 0u);
  ASSERT_EQ(desktop.Windows().size(), 2u);  // the program's own and W
  EXPECT_EQ(desktop.Windows()[1].title, "W");
  // The numbers after @ are edges, not a position and a size: a width of 3 from left edge 1 would
  // put the right edge at 4.
  EXPECT_EQ(desktop.Windows()[1].rect.right, 3);
  ASSERT_EQ(desktop.Processes().size(), 1u);
  EXPECT_EQ(desktop.Processes()[0].exeFile, "p.exe");
  EXPECT_TRUE(desktop.FileExistsInModel("C:\\a\\b.txt"));
  // Only the file was given, yet its folder has to exist as well.
  EXPECT_TRUE(desktop.FileExistsInModel("C:\\a"));
  EXPECT_TRUE(desktop.FileExistsInModel("D:\\d"));
  EXPECT_EQ(desktop.CurrentDirectory(), "C:\\W\\");
  // One bit per drive letter, with A as bit 0: C is 4 and D is 8, together 0xC.
  EXPECT_EQ(desktop.GetLogicalDrives(), 0xCu);
  EXPECT_FALSE(desktop.OpenClipboard(0));
  // --no-mixer comes after --mixer here and takes away the devices, but the level already set
  // stays.
  EXPECT_EQ(desktop.MixerState().level, 30000);
  EXPECT_EQ(desktop.MixerState().devices, 0u);
  LocalTime now;
  desktop.GetLocalTime(now);
  EXPECT_EQ(std::vector<int>({now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond}),
            std::vector<int>({2026, 12, 21, 8, 29, 58}));

  EXPECT_TRUE(scenario.startAsAUserWould);
  ASSERT_EQ(scenario.hotkeys.size(), 1u);
  // Times on the command line are in seconds and may have a fraction; the scenario holds
  // milliseconds, so 2.5 becomes 2500.
  EXPECT_EQ(scenario.hotkeys[0].at, 2500u);
  // 2 is MOD_CONTROL, and 0x75 is F6, counting up from F1 at 0x70.
  EXPECT_EQ(scenario.hotkeys[0].modifiers, 2u);
  EXPECT_EQ(scenario.hotkeys[0].vk, 0x75u);
  // A key goes down at its time and up 50 ms later.
  ASSERT_EQ(scenario.keyEvents.size(), 2u);
  EXPECT_EQ(scenario.keyEvents[0].at, 1000u);
  EXPECT_TRUE(scenario.keyEvents[0].down);
  EXPECT_EQ(scenario.keyEvents[1].at, 1050u);
  EXPECT_FALSE(scenario.keyEvents[1].down);
  EXPECT_EQ(scenario.keyEvents[1].vk, 0x71u);
  EXPECT_EQ(scenario.trayClicks, std::vector<uint64_t>{3000});
  EXPECT_EQ(scenario.timeLimitMs, 7000u);
  EXPECT_EQ(scenario.wallLimitMs, 5000u);
  EXPECT_EQ(scenario.stepLimit, 99u);
  EXPECT_TRUE(scenario.wallClockMs);
}

// The desktop clips the cursor to the screen it has when the cursor is
// placed, and --cursor places it then: a --screen after it does not move it.
TEST(SimScenario, TheCursorIsClippedToTheScreenBeforeIt) {
  // The default screen is 1280x1024, so the furthest cursor position is 1279, 1023. In the third
  // case the cursor stays at 2000, 2000 although the screen then shrinks to 800x600.
  struct Case {
    std::vector<std::string> args;
    ScreenPoint cursor, screen;
  } cases[] = {
      {{"--cursor", "2000,2000", "--screen", "3000x3000"}, {1279, 1023}, {3000, 3000}},
      {{"--screen", "3000x3000", "--cursor", "2000,2000"}, {2000, 2000}, {3000, 3000}},
      {{"--screen", "3000x3000", "--cursor", "2000,2000", "--screen", "800x600"}, {2000, 2000}, {800, 600}},
      {{"--cursor", "-5,5000"}, {0, 1023}, {1280, 1024}},
      {{"--screen", "10x10"}, {0, 0}, {10, 10}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"f"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(::testing::PrintToString(c.args));
    // Each case needs a new desktop, since screen size and cursor would otherwise carry over from
    // the case before.
    SimDesktop desktop;
    BuildSimScenario(Options(args), desktop);
    EXPECT_EQ(desktop.Cursor().x, c.cursor.x);
    EXPECT_EQ(desktop.Cursor().y, c.cursor.y);
    EXPECT_EQ(desktop.Size().x, c.screen.x);
    EXPECT_EQ(desktop.Size().y, c.screen.y);
  }
}

TEST(SimScenario, ARelativePathResolvesAgainstTheCwdBeforeIt) {
  SimDesktop desktop;
  BuildSimScenario(Options({"f", "--file", "a.txt", "--cwd", "C:\\W", "--file", "b.txt", "--cwd", "D:\\X", "--file",
                            "\\c.txt", "--dir", "d"}),
                   desktop);
  for (const char* path : {"C:\\a.txt", "C:\\W\\b.txt", "D:\\c.txt", "D:\\X\\d"}) {
    EXPECT_TRUE(desktop.FileExistsInModel(path)) << path;
  }
  // A later --cwd must not move a path that was already resolved.
  EXPECT_FALSE(desktop.FileExistsInModel("C:\\W\\a.txt"));
  EXPECT_EQ(desktop.CurrentDirectory(), "D:\\X\\");
}

TEST(SimScenario, TheProgramIsNamedAfterItsFile) {
  // Folders are cut at either kind of slash, and only the last extension is replaced, so x.y.txt
  // keeps its x.y. A leading dot does not begin an extension, which is why .hidden gains .exe
  // instead of losing its whole name. The script's name goes in as UTF-8 and the program's name
  // comes out in the code page.
  const struct {
    std::string file, exe;
  } cases[] = {
      {"demo.txt", "demo.exe"},       {"dir/x.y.txt", "x.y.exe"}, {"a\\b.txt", "b.exe"},
      {".hidden", ".hidden.exe"},     {"noext", "noext.exe"},     {"packed.exe", "packed.exe"},
      {U8(u8"脚本.txt"), "脚本.exe"},  // code page 936
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(SimulatedExeName(c.file), c.exe);
  }
}

}  // namespace
}  // namespace tamblo
