// The runner reading its own file through the desktop's file calls, and the
// simulated files serving it (the errors and the table of trailers are in
// the package-file contract and ScriptPackage's tests).
#include "host/package_file.h"

#include <gtest/gtest.h>

#include "pe_fixture.h"
#include "platform/sim/sim_desktop.h"
#include "script/script_errors.h"

namespace tamblo {
namespace {

const std::string kRunner = std::string(40, 'M') + BuildPackageTrailer("[F5]<F6>\r\ndemo\r\n");

// The calls the runner makes, at the grain of the Windows calls: one open
// that shares reading, writing and deleting (its own executable is open
// already, and an indexer may hold it with delete access), the
// DOS header, the PE headers up to the security entry and the certificate
// header, the length 4 bytes before the table, the text from N before it,
// one close: never the whole file.
TEST(PackageFile, ReadsTheHeadersAndTheTrailerWithOneOpenAndClosesIt) {
  SimDesktop desk;
  const std::string program = pe_fixture::Signed();
  desk.AddFileWithBytes("C:\\Run\\demo.exe", program);
  ScriptPackage pkg;
  ASSERT_TRUE(LoadScriptPackage(desk, "C:\\Run\\demo.exe", pkg));
  EXPECT_EQ(pkg.Line(1), "demo");
  std::vector<std::string> calls;
  for (const SimCall& call : desk.Log()) calls.push_back(call.Text());
  const size_t table = program.size() - pe_fixture::Table().size();
  const size_t n = BuildPackageTrailer(pe_fixture::kText).size();
  EXPECT_EQ(calls, std::vector<std::string>({
                       "CreateFileW(\"C:\\Run\\demo.exe\", 2147483648, 7, 3, 128) -> 32768",
                       "GetFileSizeEx(32768)",
                       "SetFilePointerEx(32768, 0, 0)",
                       "ReadFile(32768, 64) -> 64",
                       "SetFilePointerEx(32768, 64, 0)",
                       "ReadFile(32768, 176) -> 176",
                       "SetFilePointerEx(32768, " + std::to_string(table) + ", 0)",
                       "ReadFile(32768, 8) -> 8",
                       "SetFilePointerEx(32768, " + std::to_string(table - 4) + ", 0)",
                       "ReadFile(32768, 4) -> 4",
                       "SetFilePointerEx(32768, " + std::to_string(table - n) + ", 0)",
                       "ReadFile(32768, " + std::to_string(n) + ") -> " + std::to_string(n),
                       "CloseHandle(32768)",
                   }));
  EXPECT_EQ(desk.OpenFiles(), 0u);
}

// A failed opening names the file in full, with the system's text of the
// error that CreateFileA left.
TEST(PackageFile, OpenErrorNamesTheFullPathAndTheSystemText) {
  struct Case {
    const char* name;
    const char* path;
    const char* message;
  } cases[] = {
      {"a missing file, relative", "tamblo.exe",
       "Cannot open file \"C:\\W\\tamblo.exe\". The system cannot find the file specified."},
      {"a missing folder", "C:\\No\\tamblo.exe",
       "Cannot open file \"C:\\No\\tamblo.exe\". The system cannot find the path specified."},
      {"a directory", "C:\\W\\Sub", "Cannot open file \"C:\\W\\Sub\". Access is denied."},
      {"held by another program", "C:\\W\\held.exe",
       "Cannot open file \"C:\\W\\held.exe\". The process cannot access the file because it is being used by another "
       "process."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimDesktop desk;
    desk.AddFile("C:\\W\\Sub", win::kFileAttributeDirectory);
    desk.AddFileWithBytes("C:\\W\\held.exe", kRunner);
    desk.LockFileElsewhere("c:\\w\\HELD.exe");
    desk.SetCurrentDirectory("C:\\W");
    ScriptPackage pkg;
    try {
      LoadScriptPackage(desk, c.path, pkg);
      ADD_FAILURE() << "no error";
    } catch (const FileOpenError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    EXPECT_EQ(desk.OpenHandles(), 0u);
  }
}

// The simulated files keep their bytes as the shell moves them: a renamed
// file still holds its package, a deleted one is gone, a file made anew over
// an old one is empty.
TEST(PackageFile, SimulatedFilesKeepTheirBytesThroughTheShell) {
  SimDesktop desk;
  desk.AddFileWithBytes("C:\\a.exe", kRunner);
  FileOperationRequest rename;
  rename.wFunc = 4;  // FO_RENAME
  rename.from = std::string("C:\\a.exe") + std::string(2, '\0');
  rename.to = std::string("C:\\b.exe") + std::string(2, '\0');
  ASSERT_EQ(desk.SHFileOperationA(rename), 0);
  ScriptPackage pkg;
  EXPECT_THROW(LoadScriptPackage(desk, "C:\\a.exe", pkg), FileOpenError);
  ASSERT_TRUE(LoadScriptPackage(desk, "C:\\B.EXE", pkg));
  EXPECT_EQ(pkg.Line(1), "demo");

  FileOperationRequest remove;
  remove.wFunc = 3;  // FO_DELETE
  remove.from = std::string("C:\\b.exe") + std::string(2, '\0');
  ASSERT_EQ(desk.SHFileOperationA(remove), 0);
  EXPECT_THROW(LoadScriptPackage(desk, "C:\\b.exe", pkg), FileOpenError);

  desk.AddFileWithBytes("C:\\c.exe", kRunner);
  desk.AddFile("C:\\c.exe");
  EXPECT_FALSE(LoadScriptPackage(desk, "C:\\c.exe", pkg));  // empty: no 4 bytes of length
  EXPECT_EQ(pkg.Count(), 0);
}

}  // namespace
}  // namespace tamblo
