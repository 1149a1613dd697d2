// Resource balance on every way a run can end, injected faults, and
// re-entrancy under bursts and random interleavings of hotkeys.
#include <memory>
#include <random>

#include "host/host.h"
#include "host/sim_session.h"
#include "sim_fixture.h"

namespace tamblo {
namespace {

class Reliability : public ::testing::Test {
 protected:
  std::unique_ptr<SimDesktop> sim = std::make_unique<SimDesktop>();
  std::unique_ptr<SimSession> session;
  Host* host = nullptr;

  SimDesktop& D() { return *sim; }
  // A fresh desktop and no host.
  void Reset() {
    session.reset();
    host = nullptr;
    sim = std::make_unique<SimDesktop>();
  }
  void Start(const std::vector<std::string>& lines) {
    D().SetScreenSize(200, 150);
    D().SetLocalStart(2026, 12, 20, 8, 0, 0);
    session = std::make_unique<SimSession>(D(), PackagedRunner(lines));
    host = &session->GetHost();
    ASSERT_TRUE(session->Start());
  }
  // Nothing held once every run is over.
  void ExpectBalanced() {
    EXPECT_EQ(D().OpenDCs(), 0u);
    EXPECT_FALSE(D().ScreenCaptureHeld());
    EXPECT_EQ(D().OpenHandles(), 0u);
    EXPECT_EQ(D().LiveComObjects(), 0u);
    EXPECT_EQ(D().OpenMixers(), 0u);
    EXPECT_EQ(D().InstalledHooks(), 0u);
    EXPECT_FALSE(D().ClipboardOpen());
    EXPECT_EQ(D().OpenSplashes(), 0);
    EXPECT_FALSE(D().InformationDialogShowing());
    EXPECT_EQ(host->Context().depth, 0);
  }
};

// One statement family each, followed by a wait that a stop can land in.
const std::vector<std::vector<std::string>> kFamilies = {
    {"当<符合条件>点坐标(X1Y1){000000}跳到语句[4]", "x", "当<符合条件>范围(H0I0J100K100){123456}跳到语句[5]"},
    {"当<符合条件>存在进程(notepad.exe)跳到语句[4]", "x", "结束进程[other.exe]", "当<>存在窗口标题(w)跳到语句[6]"},
    {"删除文件[C:\\a.txt]", "删除文件[?:\\b.txt]", "打开文件[C:\\s.lnk]", "打开文件[C:\\broken.lnk]"},
    {"增大音量[快]", "减小音量[慢]"},
    {"当单击(A)", "当单击(anykey)跳到语句[4]"},
    {"输入文字[你好]", "键盘[A]单击"},
    {"溅射信息[欢迎]300", "弹出信息[提醒]"},
    {"当时间(08:00:03)每天等待条件跳到语句[4]"},
};

TEST_F(Reliability, BalanceOnEveryWayARunEnds) {
  struct Path {
    const char* name;
    std::vector<std::string> tail;  // lines after the family's statements
    std::vector<std::pair<uint64_t, uint32_t>> stops;
  } paths[] = {
      {"normal end", {"延时[100]毫秒"}, {}},
      {"stop hotkey in the wait", {"延时[10]分"}, {{2500, 117}}},
      {"error path", {"延时[1.5]秒"}, {}},
      {"nested run, then stop", {"延时[2]秒"}, {{800, 116}, {1500, 116}, {4000, 117}}},
  };
  for (const auto& family : kFamilies) {
    for (const Path& path : paths) {
      SCOPED_TRACE(family[0] + " / " + path.name);
      Reset();
      std::vector<std::string> lines = {"[CTRL+F5]<CTRL+F6>", "main", "skip"};
      lines.insert(lines.end(), family.begin(), family.end());
      lines.insert(lines.end(), path.tail.begin(), path.tail.end());
      lines.push_back("结束");
      Start(lines);
      D().AddProcess("notepad.exe");
      D().AddFile("C:\\a.txt");
      D().AddShortcut("C:\\s.lnk", "C:\\t.bat");
      D().AddShortcut("C:\\broken.lnk", "C:\\gone", false);
      D().SetMessageBoxOpenMs(200);
      D().ScheduleKeys(100, win::kModControl, 116);
      D().ScheduleKeyEvent(1200, 'A', true);
      D().ScheduleKeyEvent(1900, 'B', true);
      for (const auto& [at, vk] : path.stops) D().ScheduleKeys(at, win::kModControl, vk);
      D().ScheduleKeys(30000, win::kModAlt, 'P');
      D().RunMessageLoop(60000);
      ExpectBalanced();
    }
  }
}

TEST_F(Reliability, QuittingInTheMiddleLeavesNothingHeld) {
  Start({"[CTRL+F5]<CTRL+F6>", "main", "skip", "当单击(ESCAPE)", "结束"});
  D().ScheduleKeys(100, win::kModControl, 116);
  D().ScheduleMenuItem(1000, kMenuItemQuit);
  D().RunMessageLoop(10000);
  EXPECT_TRUE(D().Terminated());
  host->FormDestroy();
  ExpectBalanced();
  EXPECT_TRUE(D().HotKeys().empty());
  EXPECT_TRUE(D().TrayState().removed);
}

TEST_F(Reliability, WindowGoneBetweenLookupAndAction) {
  Start({"[CTRL+F5]<无>", "main", "skip", "定位窗口[w]", "标题窗口[w]隐藏", "标题窗口[w]关闭", "结束"});
  const WindowHandle w = D().AddWindow("w", {30, 40, 90, 90});
  D().VanishAfterLookups(w, 1);  // found once, then gone
  D().ScheduleKeys(100, win::kModControl, 116);
  D().RunMessageLoop(1000);
  // The second lookup of LocateWindow finds nothing: 10000, no cursor move.
  EXPECT_EQ(host->Fields().LocatedLeft, 10000);
  EXPECT_TRUE(D().CallsTo("SetCursorPos").empty());
  EXPECT_TRUE(D().CallsTo("ShowWindowAsync").empty());
  EXPECT_TRUE(D().CallsTo("SendMessageCallbackA").empty());
  EXPECT_FALSE(host->Fields().Running);
  ExpectBalanced();
}

TEST_F(Reliability, FaultsLeadToTheStatementsOwnBehaviour) {
  Start({"[CTRL+F5]<无>", "main", "skip", "当<符合条件>存在进程(notepad.exe)跳到语句[4]", "鼠标移至[X1Y1]",
         "当单击(anykey)", "鼠标移至[X2Y2]", "隐藏本程序", "显示本程序", "鼠标移至[X3Y3]", "结束"});
  D().AddProcess("notepad.exe");
  D().FailSnapshots(true);  // the process cannot be seen: the condition is false
  D().RefuseHooks(true);    // the key trigger waits until stopped
  D().ScheduleKeys(100, win::kModControl, 116);
  D().ScheduleKeyEvent(500, 'A', true);
  D().ScheduleKeys(3000, win::kModAlt, 'P');
  D().RunMessageLoop(5000);
  EXPECT_EQ(D().CallsTo("SetCursorPos"), std::vector<std::string>({"SetCursorPos(1, 1)"}));
  ExpectBalanced();
  // A tray icon that cannot come back fails 显示本程序 through the error path.
  D().RefuseHooks(false);
  D().RefuseTrayIcon(true);
  D().ClearLog();
  D().ScheduleKeys(6000, win::kModControl, 116);
  D().ScheduleKeyEvent(6500, 'A', true);
  D().RunMessageLoop(10000);
  EXPECT_EQ(D().CallsTo("SetCursorPos").size(), 2u);  // 1,1 and 2,2, never 3,3
  EXPECT_EQ(D().TrayState().hint, "欢迎使用Zirb按键");
  ExpectBalanced();
}

TEST_F(Reliability, AltPDuringEveryKindOfWait) {
  const char* waits[] = {"延时[10]分", "当单击(ESCAPE)", "当时间(23:00:00)每天等待条件", "溅射信息[x]60000",
                         "弹出信息[x]"};
  for (const char* wait : waits) {
    SCOPED_TRACE(wait);
    Reset();
    Start({"[CTRL+F5]<CTRL+F6>", "main", "skip", wait, "鼠标移至[X5Y5]", "结束"});
    D().SetMessageBoxOpenMs(4000);  // the box is closed by its user after 4 s
    D().ScheduleKeys(100, win::kModControl, 116);
    D().ScheduleKeys(2000, win::kModAlt, 'P');
    D().RunMessageLoop(120000);
    EXPECT_FALSE(host->Fields().Running);
    // The run ends at its next check, after a modal window has closed.
    EXPECT_TRUE(D().CallsTo("SetCursorPos").empty());
    EXPECT_FALSE(D().TrayState().animate);
    ExpectBalanced();
  }
}

TEST_F(Reliability, InformationDialogDuringARunSuspendsIt) {
  Start({"[CTRL+F5]<CTRL+F6>", "main", "skip", "延时[1]秒", "鼠标移至[X5Y5]", "结束"});
  D().SetInformationDialogOpenMs(5000);
  D().ScheduleKeys(100, win::kModControl, 116);
  D().ScheduleTrayClick(500);
  D().RunMessageLoop(20000);
  // The delay ran out inside the dialog; the run went on only after it closed.
  ASSERT_EQ(D().CallsTo("SetCursorPos").size(), 1u);
  for (const SimCall& call : D().Log()) {
    if (call.name == "SetCursorPos") {
      EXPECT_GE(call.time, 5500u);  // the dialog closed at 5.5 s
      EXPECT_LE(call.time, 5502u);
    }
  }
  ExpectBalanced();
}

TEST_F(Reliability, RandomHotkeyStormsKeepTheHostWorking) {
  std::mt19937 rng(20261220);
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    Reset();
    Start({"[CTRL+F5]<CTRL+F6>", "main", "skip", "鼠标偏移[X1Y0]", "延时[" + std::to_string(rng() % 300) + "]毫秒",
           "当单击(anykey)", "运行脚本[sub]", "结束", "sub", "s", "延时[50]毫秒", "结束"});
    uint64_t at = 100;
    for (int i = 0; i < 100; ++i) {
      at += rng() % 40;
      switch (rng() % 4) {
        case 0: D().ScheduleKeys(at, win::kModControl, 116); break;
        case 1: D().ScheduleKeys(at, win::kModControl, 117); break;
        case 2: D().ScheduleKeys(at, win::kModAlt, 'P'); break;
        default: D().ScheduleKeyEvent(at, 'A', true); break;
      }
    }
    D().ScheduleKeys(at + 100, win::kModAlt, 'P');
    D().RunMessageLoop(at + 2000);
    ExpectBalanced();
    EXPECT_EQ(D().HotKeys().size(), 3u);
    EXPECT_FALSE(D().TrayState().animate);
    // The hotkeys still work: a start runs the section to its key trigger.
    D().ClearLog();
    D().ScheduleKeys(at + 3000, win::kModControl, 116);
    D().ScheduleKeys(at + 4000, win::kModControl, 117);
    D().RunMessageLoop(at + 6000);
    EXPECT_EQ(D().CallsTo("GetCursorPos").size(), 1u);
    EXPECT_FALSE(host->Fields().Running);
  }
}

}  // namespace
}  // namespace tamblo
