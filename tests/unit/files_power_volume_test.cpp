/*
 * Runs the file, power and volume operations on a simulated desktop and checks both the state they
 * leave behind and the log of system calls they made. The file tests take their desktop from the
 * fixture, which lasts for one test, so a test that looks for missing calls later on clears the
 * log first. The power and volume tests build their own desktops, because they count calls and set
 * failures that must not carry over. A statement test in each group reaches the same operations
 * through script lines; there the first line is skipped and "结束" ends the run.
 */
#include "sysops/files.h"

#include "script/script_errors.h"
#include "sim_fixture.h"
#include "sysops/power.h"
#include "sysops/volume.h"

namespace tamblo {
namespace {

class FilesTest : public SimRunTest {
 protected:
  // The log grows through a whole test, so the result covers the calls since the start or the last
  // ClearLog, oldest first.
  std::vector<std::string> ShellCalls() { return desk.CallsTo("SHFileOperationA"); }
  // Builds the exact log text of one shell file operation. Operation code, source and title vary;
  // the remaining arguments are fixed text, so a change to the flags or the owner window fails the
  // comparisons built on this. The title is inserted as it stands and must bring its own quotes,
  // while the source gets them here.
  static std::string Call(uint32_t wFunc, const std::string& from, const char* title = "\"正在删除数据文件...\"") {
    return "SHFileOperationA(65552, " + std::to_string(wFunc) + ", \"" + from + "\", \"\", 849, " + title + ")";
  }
};

TEST_F(FilesTest, PlainFileDirectoryAndMissing) {
  desk.AddFile("C:\\a.txt");
  // Attribute 0x10 marks a directory; an entry added without one is a plain file.
  desk.AddFile("C:\\dir", 0x10);
  desk.AddFile("C:\\dir\\in.txt");
  EXPECT_TRUE(DeleteFiles(desk, "C:\\a.txt", "", kMustBeFile, kFileDelete));
  EXPECT_EQ(ShellCalls(), std::vector<std::string>({Call(3, "C:\\a.txt")}));
  EXPECT_FALSE(desk.FileExistsInModel("C:\\a.txt"));
  // The deleted file turns up in the model's trash, so the operation recycles it and does not
  // erase it for good.
  EXPECT_EQ(desk.Trash(), std::vector<std::string>({"C:\\a.txt"}));
  // A directory path without a wildcard, a missing file, the empty path: no shell call.
  desk.ClearLog();
  EXPECT_FALSE(DeleteFiles(desk, "C:\\dir", "", kMustBeFile, kFileDelete));
  EXPECT_FALSE(DeleteFiles(desk, "C:\\none.txt", "", kMustBeFile, kFileDelete));
  EXPECT_FALSE(DeleteFiles(desk, "", "", kMustBeFile, kFileDelete));
  EXPECT_TRUE(ShellCalls().empty());
  EXPECT_TRUE(desk.FileExistsInModel("C:\\dir\\in.txt"));
}

TEST_F(FilesTest, WildcardDeletesEveryMatchButReportsFalse) {
  desk.AddFile("C:\\t\\a.log");
  desk.AddFile("C:\\t\\b.LOG");
  desk.AddFile("C:\\t\\keep.txt");
  desk.AddFile("C:\\t\\sub.log", 0x10);
  desk.AddFile("C:\\t\\sub.log\\x");
  // The pattern goes to the shell as one call and is not expanded into names first. The result is
  // false although files were deleted, so a caller can't read false as "nothing happened" when the
  // path holds a wildcard.
  EXPECT_FALSE(DeleteFiles(desk, "C:\\t\\*.log", "", kMustBeFile, kFileDelete));
  EXPECT_EQ(ShellCalls(), std::vector<std::string>({Call(3, "C:\\t\\*.log")}));
  EXPECT_TRUE(desk.FileExistsInModel("C:\\t\\keep.txt"));
  EXPECT_FALSE(desk.FileExistsInModel("C:\\t\\b.LOG"));
  EXPECT_FALSE(desk.FileExistsInModel("C:\\t\\sub.log\\x"));  // a directory goes with its contents
}

TEST_F(FilesTest, DriveExpansionInLetterOrder) {
  // Bit 0 stands for A, so bits 2 to 4 give C, D and E. D gets no file and must get no shell call.
  desk.SetLogicalDrives((1u << 2) | (1u << 3) | (1u << 4));  // C D E
  desk.AddFile("C:\\x.txt");
  desk.AddFile("E:\\x.txt");
  EXPECT_FALSE(DeleteFiles(desk, "?:\\x.txt", "", kMustBeFile, kFileDelete));
  // C and E, and no further call: the "?" of "?:" is no wildcard.
  EXPECT_EQ(ShellCalls(), std::vector<std::string>({Call(3, "C:\\x.txt"), Call(3, "E:\\x.txt")}));
  EXPECT_FALSE(desk.FileExistsInModel("C:\\x.txt"));
  EXPECT_FALSE(desk.FileExistsInModel("E:\\x.txt"));
  // No drive holds it, or a wildcard follows: no shell call at all (never one with operation 0).
  desk.ClearLog();
  // The results are dropped here because the empty call log is what counts.
  DeleteFiles(desk, "?:\\y.txt", "", kMustBeFile, kFileDelete);
  DeleteFiles(desk, "?:\\*.txt", "", kMustBeFile, kFileDelete);
  EXPECT_TRUE(ShellCalls().empty());
}

TEST_F(FilesTest, OverLongPathsNeverReachTheShell) {
  // 3 bytes of "C:\\" plus 1021 make 1024, one more than the longest accepted path. The file
  // exists in the model, so the false result comes from the length and not from a missing file.
  const std::string longPath = "C:\\" + std::string(1021, 'a');  // 1024 bytes
  desk.AddFile(longPath);
  EXPECT_FALSE(DeleteFiles(desk, longPath, "", kMustBeFile, kFileDelete));
  desk.ClearLog();
  // With the star the path has 1025 bytes and counts as a pattern, so this checks that the length
  // limit holds for patterns too.
  EXPECT_FALSE(DeleteFiles(desk, longPath + "*", "", kMustBeFile, kFileDelete));
  EXPECT_TRUE(ShellCalls().empty());
  const std::string fits = "C:\\" + std::string(1020, 'b');  // 1023 bytes: the longest one-name list
  desk.AddFile(fits);
  EXPECT_TRUE(DeleteFiles(desk, fits, "", kMustBeFile, kFileDelete));
}

TEST_F(FilesTest, RenameMismatchBoxAndOtherOperations) {
  EXPECT_FALSE(DeleteFiles(desk, "C:\\A\\x.txt", "C:\\b\\y.txt", 2, kFileRename));
  ASSERT_EQ(desk.MessageBoxes().size(), 1u);
  EXPECT_EQ(desk.MessageBoxes()[0].text, "文件夹制定路径不一致！");
  EXPECT_EQ(desk.MessageBoxes()[0].caption, "注意");
  EXPECT_EQ(desk.MessageBoxes()[0].type, 0x40u);
  EXPECT_TRUE(ShellCalls().empty());
  desk.AddFile("C:\\A\\x.txt");
  EXPECT_TRUE(DeleteFiles(desk, "C:\\A\\x.txt", "c:\\a\\y.txt", 2, kFileRename));  // case of ASCII letters aside
  EXPECT_TRUE(desk.FileExistsInModel("c:\\a\\y.txt"));
  // 7 is none of the supported operations; such a code gives false.
  EXPECT_FALSE(DeleteFiles(desk, "C:\\a", "", 2, 7));
  EXPECT_EQ(DirectoryPart("C:\\dir\\file"), "C:\\dir\\");
  // The second byte of this double-byte character equals the backslash, so a search byte by byte
  // would cut the character in half and return a bogus directory. The literal is split because the
  // "f" of "file" is a hex digit and would otherwise be read as part of the \x5C escape.
  EXPECT_EQ(DirectoryPart("\x81\x5C"
                          "file"),
            "");  // 81 5C is one character
}

TEST_F(FilesTest, ShellErrorsAreReportedOnlyThroughTheResult) {
  desk.AddFile("C:\\a.txt");
  // The file exists, so the request gets as far as the shell and fails there with a nonzero code.
  desk.FailShellOperations(5);
  EXPECT_FALSE(DeleteFiles(desk, "C:\\a.txt", "", kMustBeFile, kFileDelete));
  EXPECT_TRUE(desk.MessageBoxes().empty());
}

TEST_F(FilesTest, ShortcutResolution) {
  desk.AddShortcut("C:\\link.lnk", "C:\\target.exe");
  desk.AddShortcut("C:\\broken.lnk", "C:\\gone.exe", false);
  // A start value that no lookup produces, so the checks can tell a written result from an
  // untouched one.
  std::string target = "unchanged";
  ResolveShortcut(desk, "C:\\link.lnk", target);
  EXPECT_EQ(target, "C:\\target.exe");
  // A link that cannot be resolved and a link file that doesn't exist don't throw. Both put a
  // fixed text into target, so a caller that goes on to use target receives that text as if it
  // were a path.
  ResolveShortcut(desk, "C:\\broken.lnk", target);
  EXPECT_EQ(target, "unable to resolve link");
  ResolveShortcut(desk, "C:\\missing.lnk", target);
  EXPECT_EQ(target, "unable to resolve link");
  // The two failed lookups must release their COM objects just as the successful one does.
  EXPECT_EQ(desk.LiveComObjects(), 0u);
  EXPECT_EQ(desk.CallsTo("IShellLinkA::Resolve").back(), "IShellLinkA::Resolve(0, 8)");
  EXPECT_EQ(desk.CallsTo("IShellLinkA::GetPath").back(), "IShellLinkA::GetPath(261, 2)");

  target = "unchanged";
  // HRESULT failure codes have the top bit set and don't fit a positive int32_t, hence the cast.
  // Unlike an unresolved link, a failed creation throws.
  desk.FailShellLinkCreation(static_cast<int32_t>(0x80040154u));
  try {
    ResolveShortcut(desk, "C:\\link.lnk", target);
    FAIL();
  } catch (const ShellObjectError& e) {
    EXPECT_STREQ(e.what(), "Class not registered");
  }
  // A code without a known message text falls back to its eight hex digits.
  desk.FailShellLinkCreation(static_cast<int32_t>(0x80001234u));
  try {
    ResolveShortcut(desk, "C:\\link.lnk", target);
    FAIL();
  } catch (const ShellObjectError& e) {
    EXPECT_STREQ(e.what(), "OLE error 80001234");
  }
  // Zero lifts the creation failure, so the next call gets past it and fails at the persist
  // interface instead. By then the link object exists, and the count of live objects below shows
  // that the exception doesn't leak it.
  desk.FailShellLinkCreation(0);
  desk.FailPersistFile(static_cast<int32_t>(0x80004002u));
  EXPECT_THROW(ResolveShortcut(desk, "C:\\link.lnk", target), ShellObjectError);
  // Covers the three throwing calls together: target was last set before them, and none of them
  // wrote to it.
  EXPECT_EQ(target, "unchanged");
  EXPECT_EQ(desk.LiveComObjects(), 0u);
}

TEST_F(FilesTest, Statements) {
  desk.AddFile("C:\\a.txt");
  desk.AddShortcut("C:\\s.lnk", "C:\\t.bat");
  Run({"x", "删除文件[C:\\a.txt]", "打开文件[C:\\doc.txt]", "打开文件[C:\\s.lnk]", "打开文件[C:\\s.LNK]", "结束"});
  EXPECT_FALSE(desk.FileExistsInModel("C:\\a.txt"));
  ASSERT_EQ(desk.ShellOpens().size(), 3u);
  EXPECT_EQ(desk.ShellOpens()[0].file, "C:\\doc.txt");
  EXPECT_EQ(desk.ShellOpens()[0].operation, "open");
  EXPECT_EQ(desk.ShellOpens()[0].show, 5u);
  EXPECT_EQ(desk.ShellOpens()[0].window, SimDesktop::kHostWindow);
  EXPECT_EQ(desk.ShellOpens()[1].file, "C:\\t.bat");  // resolved
  EXPECT_EQ(desk.ShellOpens()[2].file, "C:\\s.LNK");  // upper-case LNK is not resolved
  // The shortcut object cannot be created: the run ends through its error path.
  desk.FailShellLinkCreation(static_cast<int32_t>(0x80040154u));
  // The mark behind the failing line shows that the run ended there and did not skip to the next
  // statement.
  EXPECT_FALSE(Run({"x", "打开文件[C:\\s.lnk]", Mark(3), "结束"}));
  EXPECT_TRUE(RunMarks().empty());
}

// ---- power ----

TEST(Power, ExitRequestHoldsThePrivilegeOnlyAroundIt) {
  SimDesktop desk;
  EXPECT_TRUE(ExitWindowsWithPrivilege(desk, kEwxPowerOff));
  EXPECT_EQ(desk.ExitRequests(), std::vector<uint32_t>({8}));
  // The privilege is switched on for the request and off again before the function returns, so the
  // process doesn't keep it.
  EXPECT_FALSE(desk.ShutdownPrivilegeEnabled());
  EXPECT_EQ(desk.OpenHandles(), 0u);
  EXPECT_EQ(desk.CallsTo("OpenProcessToken")[0], "OpenProcessToken(40)");
  EXPECT_EQ(desk.CallsTo("AdjustTokenPrivileges")[0], "AdjustTokenPrivileges(256, FALSE, 1, 19, 2, 16)");

  desk.RefuseExit(true);
  EXPECT_FALSE(ExitWindowsWithPrivilege(desk, kEwxReboot));
  EXPECT_FALSE(desk.ShutdownPrivilegeEnabled());  // switched off after a refused request too

  SimDesktop refused;
  refused.RefusePrivilegeAdjustment(true);
  // If the privilege can't be had, no exit request is attempted, and the token handle is still
  // closed.
  EXPECT_FALSE(ExitWindowsWithPrivilege(refused, kEwxPowerOff));
  EXPECT_TRUE(refused.CallsTo("ExitWindowsEx").empty());
  EXPECT_EQ(refused.OpenHandles(), 0u);
  SimDesktop noToken;
  noToken.RefuseToken(true);
  EXPECT_FALSE(SetNamedPrivilege(noToken, "SeShutdownPrivilege", true));
  // This desktop still refuses exits, which doesn't matter: an unknown privilege name fails before
  // any exit request.
  EXPECT_FALSE(SetNamedPrivilege(desk, "SeNoSuchPrivilege", true));
}

TEST(Power, Statements) {
  SimDesktop desk;
  ScriptPackage pkg;
  HostFields fields;
  RunContext ctx(desk, pkg, fields);
  Interpreter interp(ctx);
  fields.Running = true;
  // "关闭计算机x" powers off too, so this statement is recognised by how the line begins and not by the
  // whole line. The run goes on after a request, which is why three lines give three requests.
  interp.ExecuteLines(ScriptSection({"x", "关闭计算机", "重启计算机", "关闭计算机x", "结束"}));
  EXPECT_EQ(desk.ExitRequests(), std::vector<uint32_t>({8, 2, 8}));
}

// ---- volume ----

TEST(Volume, StepsClampAndTakeTheSecondReadingPath) {
  // Slow, medium and fast move the level by 100, 500 and 2000 within 0..65535. The rows sit on
  // both sides of the limits: fast down from 2000 lands on 0 without clamping, from 1999 it is
  // clamped. Fast up from 63536 gives 65536, which would wrap to 0 in 16 bits, so it has to be
  // compared with the limit in a wider type.
  struct Case {
    void (*step)(const Desktop&);
    uint16_t from, to;
    size_t accesses;  // mixerOpen calls: 2 when clamped, 3 otherwise
  } cases[] = {
      {VolumeDownSlow, 50, 0, 2},      {VolumeDownSlow, 100, 0, 3},       {VolumeDownFast, 1999, 0, 2},
      {VolumeDownFast, 2000, 0, 3},    {VolumeDownFast, 2001, 1, 3},      {VolumeUpSlow, 65500, 65535, 2},
      {VolumeUpSlow, 65435, 65535, 3}, {VolumeUpFast, 63535, 65535, 3},   {VolumeUpFast, 63536, 65535, 2},
      {VolumeDownMedium, 0, 0, 2},     {VolumeUpMedium, 65535, 65535, 2}, {VolumeUpMedium, 1000, 1500, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
    // A new desktop for each row keeps the mixerOpen count from adding up across rows.
    SimDesktop desk;
    desk.MixerState().level = c.from;
    c.step(desk);
    EXPECT_EQ(desk.MixerState().level, c.to);
    EXPECT_EQ(desk.CallsTo("mixerOpen").size(), c.accesses);
    EXPECT_EQ(desk.OpenMixers(), 0u);
    EXPECT_TRUE(desk.PlainMessages().empty());
  }
}

TEST(Volume, MixerFailures) {
  SimDesktop none;
  // Without a mixer device the step returns before opening anything and shows no message.
  none.MixerState().devices = 0;
  VolumeUpFast(none);
  EXPECT_TRUE(none.CallsTo("mixerOpen").empty());
  EXPECT_TRUE(none.PlainMessages().empty());

  SimDesktop noControl;
  // A missing control is reported, a missing line further down is not; in both cases the mixer is
  // closed again.
  noControl.MixerState().controlMissing = true;
  noControl.MixerState().level = 100;
  VolumeDownSlow(noControl);
  EXPECT_EQ(noControl.PlainMessages(), std::vector<std::string>({"GetLineInfo Error"}));
  EXPECT_EQ(noControl.OpenMixers(), 0u);

  SimDesktop noLine;
  noLine.MixerState().lineMissing = true;
  VolumeDownSlow(noLine);
  EXPECT_TRUE(noLine.PlainMessages().empty());
  EXPECT_EQ(noLine.OpenMixers(), 0u);

  // A failed read writes nothing: there is no level to move from.
  SimDesktop unreadable;
  unreadable.MixerState().readFails = true;
  // A level well away from 0, so a write based on a failed read would show as a change.
  unreadable.MixerState().level = 30000;
  VolumeDownFast(unreadable);
  EXPECT_EQ(unreadable.PlainMessages(), std::vector<std::string>({"GetControlDetails Error"}));
  EXPECT_EQ(unreadable.MixerState().level, 30000);
  EXPECT_TRUE(unreadable.CallsTo("mixerSetControlDetails").empty());

  SimDesktop unwritable;
  unwritable.MixerState().writeFails = true;
  unwritable.MixerState().level = 30000;
  VolumeUpSlow(unwritable);
  EXPECT_EQ(unwritable.PlainMessages(), std::vector<std::string>({"SetControlDetails Error"}));
  EXPECT_EQ(unwritable.MixerState().level, 30000);
  EXPECT_EQ(unwritable.OpenMixers(), 0u);
}

// Where the system has an endpoint volume, the steps act on it (one
// activation, one read, one write, one release) and the mixer is not
// touched; the same speeds, steps and clamps.
TEST(Volume, EndpointVolumeIsTheMasterVolumeWhereItExists) {
  // These rows need no access count, since a clamped step makes the same calls as any other. The
  // endpoint works with a scalar from 0.0 to 1.0, so exact results such as 2001 to 1 also check
  // that the conversion to and from 0..65535 doesn't drift by a unit.
  struct Case {
    void (*step)(const Desktop&);
    uint16_t from, to;
  } cases[] = {
      {VolumeDownSlow, 50, 0},      {VolumeDownSlow, 100, 0},     {VolumeDownMedium, 30000, 29500},
      {VolumeDownFast, 2001, 1},    {VolumeUpSlow, 65500, 65535}, {VolumeUpMedium, 1000, 1500},
      {VolumeUpFast, 63535, 65535}, {VolumeUpFast, 0, 2000},      {VolumeDownMedium, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
    SimDesktop desk;
    desk.MixerState().endpoint = true;
    desk.MixerState().level = c.from;
    c.step(desk);
    EXPECT_EQ(desk.MixerState().level, c.to);
    EXPECT_EQ(desk.CallsTo("ActivateEndpointVolume").size(), 1u);
    // The level is written even when it doesn't change, as in the row from 0 to 0.
    EXPECT_EQ(desk.CallsTo("SetMasterVolumeLevelScalar").size(), 1u);
    EXPECT_TRUE(desk.CallsTo("mixerGetNumDevs").empty());
    EXPECT_EQ(desk.OpenMixers(), 0u);
  }
  // A failed read writes nothing, and the mixer is not asked instead.
  SimDesktop unreadable;
  unreadable.MixerState().endpoint = true;
  unreadable.MixerState().endpointReadFails = true;
  unreadable.MixerState().level = 30000;
  VolumeUpFast(unreadable);
  EXPECT_EQ(unreadable.MixerState().level, 30000);
  EXPECT_TRUE(unreadable.CallsTo("SetMasterVolumeLevelScalar").empty());
  EXPECT_TRUE(unreadable.CallsTo("mixerOpen").empty());
  EXPECT_EQ(unreadable.OpenMixers(), 0u);
  // Without one, the step falls back to the mixer.
  SimDesktop mixerOnly;
  mixerOnly.MixerState().level = 30000;
  VolumeUpFast(mixerOnly);
  EXPECT_EQ(mixerOnly.MixerState().level, 32000);
  // The endpoint is tried once before the mixer takes over, so a failed activation is what selects
  // the mixer.
  EXPECT_EQ(mixerOnly.CallsTo("ActivateEndpointVolume").size(), 1u);
  EXPECT_FALSE(mixerOnly.CallsTo("mixerSetControlDetails").empty());
}

TEST(Volume, StatementsTakeExactSpeedWords) {
  SimDesktop desk;
  desk.MixerState().level = 10000;
  ScriptPackage pkg;
  HostFields fields;
  RunContext ctx(desk, pkg, fields);
  Interpreter interp(ctx);
  fields.Running = true;
  // The speed word is compared untrimmed, so " 快" and "中 " change nothing. The level goes from
  // 10000 to 9700 by three slow steps, to 11700 by the fast one and to 12200 by the medium one.
  interp.ExecuteLines(ScriptSection({"x", "减小音量[慢]", "减小音量[慢]", "减小音量[慢]", "增大音量[快]",
                                     "增大音量[ 快]", "减小音量[中 ]", "增大音量[中]", "结束"}));
  EXPECT_EQ(desk.MixerState().level, 10000 - 300 + 2000 + 500);
}

}  // namespace
}  // namespace tamblo
