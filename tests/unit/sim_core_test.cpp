// The simulated desktop's shared parts: how a logged call reads, the two
// logging switches, results and the log sink; keyboard hooks that each get
// back the context they were installed with; and kernel handles, each closed
// by the service that opened it.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/sim/sim_core.h"
#include "platform/sim/sim_desktop.h"

namespace tamblo {
namespace {

TEST(SimLogTest, ArgumentsReadByTheirType) {
  struct Case {
    const char* what;
    std::function<void(SimCore&)> call;
    std::string args;
  };
  const std::string withZero("a\0\"b", 4);
  const Case cases[] = {
      {"no arguments", [](SimCore& c) { c.Record("X"); }, ""},
      // A byte is a number, not a character.
      {"a byte", [](SimCore& c) { c.Record("X", uint8_t{65}); }, "65"},
      {"the largest DWORD", [](SimCore& c) { c.Record("X", uint32_t{0xFFFFFFFF}); }, "4294967295"},
      {"HWND_TOPMOST", [](SimCore& c) { c.Record("X", intptr_t{-1}); }, "-1"},
      {"a literal as it is", [](SimCore& c) { c.Record("X", "NULL", 5); }, "NULL, 5"},
      {"a byte text quoted, bytes kept", [&](SimCore& c) { c.Record("X", ByteText(withZero), std::string("c")); },
       std::string("\"a\0\"b\", \"c\"", 11)},
      {"an absent optional text", [](SimCore& c) { c.Record("X", std::optional<std::string_view>(), 1); }, "NULL, 1"},
      {"a present optional text", [](SimCore& c) { c.Record("X", std::optional<std::string_view>("t")); }, "\"t\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SimCore core;
    c.call(core);
    ASSERT_EQ(core.Log().size(), 1u);
    EXPECT_EQ(core.Log()[0].args, c.args);
    EXPECT_EQ(core.Log()[0].name, "X");
  }
}

TEST(SimLogTest, TheTwoSwitchesAreIndependent) {
  SimCore core;
  core.SetLogging(false);
  core.Record("SetCursorPos", 1, 2);
  core.Result(7);
  core.RecordClock("Sleep", 10);
  ASSERT_EQ(core.Log().size(), 1u);  // a clock call still lands with logging off
  EXPECT_EQ(core.Log()[0].Text(), "Sleep(10)");
  core.SetLogClockAndPumpFlag(false);
  core.SetLogging(true);
  core.RecordClock("Sleep", 10);
  core.Record("Beep", 1, 2);
  ASSERT_EQ(core.Log().size(), 2u);
  EXPECT_EQ(core.Log()[1].Text(), "Beep(1, 2)");
}

TEST(SimLogTest, ASinkGetsEachCallWithItsResultOnce) {
  SimCore core;
  std::vector<std::string> seen;
  core.SetLogSink([&](const SimCall& call) { seen.push_back(call.Text()); });
  core.Record("FindWindowA", "NULL", ByteText("a"));
  core.Result(uintptr_t{0x20000});
  EXPECT_TRUE(seen.empty());  // its result could still come
  core.Advance(5);
  core.Record("GetWindowRect", uintptr_t{0x20000});
  core.FlushLog();
  core.FlushLog();
  EXPECT_EQ(seen, (std::vector<std::string>{"FindWindowA(NULL, \"a\") -> 131072", "GetWindowRect(131072)"}));
  EXPECT_TRUE(core.Log().empty());
}

// ---- keyboard hooks ----

struct HookWatch {
  InputService* input = nullptr;
  HandleValue hook = 0;
  std::vector<uint32_t> keys;
  std::vector<uint32_t> flags;  // of each key event, down and up
  bool unhookOnFirstKey = false;
};

intptr_t WatchHook(void* context, int code, uintptr_t wParam, intptr_t lParam) {
  auto* watch = static_cast<HookWatch*>(context);
  const auto* record = reinterpret_cast<const KeyboardHookRecord*>(lParam);
  if (wParam == win::kWmKeyDown) watch->keys.push_back(record->vkCode);
  watch->flags.push_back(record->flags);
  if (watch->unhookOnFirstKey) watch->input->UnhookWindowsHookEx(watch->hook);
  return watch->input->CallNextHookEx(watch->hook, code, wParam, lParam);
}

TEST(SimHookTest, EachHookGetsItsOwnContextUntilItIsRemoved) {
  SimDesktop desk;
  HookWatch first, second;
  first.input = second.input = &desk;
  second.unhookOnFirstKey = true;  // removed from inside its own call
  first.hook = desk.SetWindowsHookExA(win::kWhKeyboardLl, WatchHook, &first, desk.ModuleHandle(), 0);
  second.hook = desk.SetWindowsHookExA(win::kWhKeyboardLl, WatchHook, &second, desk.ModuleHandle(), 0);
  ASSERT_NE(first.hook, 0u);
  ASSERT_NE(second.hook, 0u);
  EXPECT_EQ(desk.InstalledHooks(), 2u);
  desk.ScheduleKeyEvent(10, 'A', true);
  desk.ScheduleKeyEvent(20, 'B', true);
  desk.PumpUntil(30);
  EXPECT_EQ(first.keys, (std::vector<uint32_t>{'A', 'B'}));
  EXPECT_EQ(second.keys, (std::vector<uint32_t>{'A'}));
  EXPECT_EQ(desk.InstalledHooks(), 1u);
  // The context is not part of the call as the log shows it.
  EXPECT_EQ(desk.CallsTo("SetWindowsHookExA")[0], "SetWindowsHookExA(13, 4194304, 0) -> " + std::to_string(first.hook));
}

// A key the program synthesizes passes the hooks installed when it was sent,
// flagged as injected, at the next pump (Windows calls a low-level hook
// through the hooking thread's queue), never inside keybd_event itself.
TEST(SimHookTest, SynthesizedKeysReachTheHooksAtTheNextPump) {
  SimDesktop desk;
  HookWatch early, late;
  early.input = late.input = &desk;
  desk.keybd_event('Z', 0, 0, 0);  // before any hook: seen by none
  early.hook = desk.SetWindowsHookExA(win::kWhKeyboardLl, WatchHook, &early, desk.ModuleHandle(), 0);
  desk.keybd_event('B', 0, 0, 0);
  desk.keybd_event('B', 0, win::kKeyEventKeyUp, 0);
  EXPECT_TRUE(early.keys.empty());  // not yet: the thread has not pumped
  // Installed after the key was sent: the key's walk of the hooks was set then.
  late.hook = desk.SetWindowsHookExA(win::kWhKeyboardLl, WatchHook, &late, desk.ModuleHandle(), 0);
  desk.ProcessMessages();
  EXPECT_EQ(early.keys, std::vector<uint32_t>({'B'}));
  EXPECT_EQ(early.flags, std::vector<uint32_t>({win::kLlkhfInjected, win::kLlkhfInjected | win::kLlkhfUp}));
  EXPECT_TRUE(late.keys.empty());
  // A physical key has no injected flag, and reaches every hook.
  desk.ScheduleKeyEvent(desk.Now(), 'C', true);
  desk.ProcessMessages();
  EXPECT_EQ(early.flags.back(), 0u);
  EXPECT_EQ(late.keys, std::vector<uint32_t>({'C'}));
}

// ---- kernel handles ----

enum class Closer { Files, Processes, System };

bool CloseThrough(const Desktop& desktop, Closer closer, HandleValue handle) {
  switch (closer) {
    case Closer::Files: return desktop.files.CloseHandle(handle);
    case Closer::Processes: return desktop.processes.CloseHandle(handle);
    case Closer::System: return desktop.system.CloseHandle(handle);
  }
  return false;
}

// A handle closed through a service that did not open it is refused and
// stays open, so that a caller closing through the wrong service shows;
// every close is logged as the one Windows call it stands for.
TEST(SimHandleTest, EachServiceClosesOnlyTheHandlesItOpened) {
  struct Case {
    const char* what;
    Closer owner;
    std::function<HandleValue(SimDesktop&)> open;
  };
  const Case cases[] = {
      {"a file", Closer::Files,
       [](SimDesktop& desk) {
         desk.AddFileWithBytes("C:\\p.exe", "abc");
         return desk.files.CreateFileA("C:\\p.exe", win::kGenericRead, win::kFileShareRead, win::kOpenExisting,
                                       win::kFileAttributeNormal);
       }},
      {"a snapshot", Closer::Processes,
       [](SimDesktop& desk) { return desk.processes.CreateToolhelp32Snapshot(win::kTh32csSnapProcess, 0); }},
      {"a process", Closer::Processes,
       [](SimDesktop& desk) {
         return desk.processes.OpenProcess(win::kProcessTerminate, false, desk.AddProcess("notepad.exe"));
       }},
      {"a token", Closer::System, [](SimDesktop& desk) { return desk.system.OpenProcessToken(0x28); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SimDesktop desk;
    const HandleValue handle = c.open(desk);
    ASSERT_NE(handle, 0u);
    ASSERT_EQ(desk.OpenHandles(), 1u);
    for (Closer other : {Closer::Files, Closer::Processes, Closer::System}) {
      if (other == c.owner) continue;
      EXPECT_FALSE(CloseThrough(desk, other, handle)) << "closed through service " << static_cast<int>(other);
    }
    EXPECT_EQ(desk.OpenHandles(), 1u);
    EXPECT_TRUE(CloseThrough(desk, c.owner, handle));
    EXPECT_EQ(desk.OpenHandles(), 0u);
    EXPECT_FALSE(CloseThrough(desk, c.owner, handle));  // closed already
    EXPECT_EQ(desk.CallsTo("CloseHandle"), std::vector<std::string>(4, "CloseHandle(" + std::to_string(handle) + ")"));
  }
}

// The program's end closes what each service still held for it: its open
// file and its token are gone with its process handles.
TEST(SimHandleTest, TheProgramsEndClosesTheHandlesOfEveryService) {
  SimDesktop desk;
  desk.AddFileWithBytes("C:\\p.exe", "abc");
  const HandleValue file = desk.files.CreateFileA("C:\\p.exe", win::kGenericRead, win::kFileShareRead,
                                                  win::kOpenExisting, win::kFileAttributeNormal);
  const HandleValue token = desk.system.OpenProcessToken(0x28);
  const HandleValue self = desk.processes.OpenProcess(win::kProcessTerminate, false, desk.OwnProcess().pid);
  ASSERT_EQ(desk.OpenHandles(), 3u);
  EXPECT_THROW(desk.processes.TerminateProcess(self, 0), SimProgramEnded);
  EXPECT_EQ(desk.OpenHandles(), 0u);
  EXPECT_EQ(desk.OpenFiles(), 0u);
  EXPECT_FALSE(desk.files.CloseHandle(file));
  EXPECT_FALSE(desk.system.CloseHandle(token));
}

}  // namespace
}  // namespace tamblo
