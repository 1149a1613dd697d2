// Reading the program's own file for its package: CreateFileA and its
// errors, as LoadScriptPackage meets them on each desktop, and what the
// loader makes of the bytes it reads.
#include <string>

#include "contract.h"
#include "host/package_file.h"
#include "script/script_errors.h"

namespace tamblo::contract {

namespace {

// A package text of three lines (21 bytes); its length bytes (N = 25,
// 19 00 00 00) follow it, and their zero ends the text after one more line
// "\x19".
const std::string kText = "[F5]<F6>\r\ndemo\r\nabc\r\n";

std::string Trailer(const std::string& text) { return BuildPackageTrailer(text); }

struct PackageCase {
  const char* name;
  // What the folder holds: nothing, a file with these bytes, or a directory.
  enum Made { Nothing, File, Directory } made;
  std::string bytes;
  enum Held { Free, HeldSharingRead, HeldExclusively, HeldWithDeleteAccess } held;
  const char* path;  // in the folder ({F}), or relative to it as the working directory
  // An opening that fails: the error CreateFileA reports; 0 when it opens.
  uint32_t openError;
  bool result;  // what LoadScriptPackage returns when it opens
  int lines;    // the package's lines then
};

const PackageCase kCases[] = {
    {"a packaged runner", PackageCase::File, std::string(64, 'M') + Trailer(kText), PackageCase::Free, "{F}r.exe", 0,
     true, 4},
    {"the file open elsewhere for reading, as a running program's is", PackageCase::File,
     std::string(64, 'M') + Trailer(kText), PackageCase::HeldSharingRead, "{F}r.exe", 0, true, 4},
    {"N names the whole file", PackageCase::File, Trailer(kText), PackageCase::Free, "{F}r.exe", 0, true, 4},
    {"a plain runner: N = 0", PackageCase::File, std::string(64, 'M') + std::string(4, '\0'), PackageCase::Free,
     "{F}r.exe", 0, true, 0},
    {"N beyond the file", PackageCase::File, "MZ" + std::string("\x40\x00\x00\x00", 4), PackageCase::Free, "{F}r.exe",
     0, true, 0},
    {"N negative", PackageCase::File, "MZ" + std::string("\xFF\xFF\xFF\xFF", 4), PackageCase::Free, "{F}r.exe", 0, true,
     0},
    {"a file of 3 bytes", PackageCase::File, "abc", PackageCase::Free, "{F}r.exe", 0, false, 0},
    {"an empty file", PackageCase::File, "", PackageCase::Free, "{F}r.exe", 0, false, 0},
    {"a relative path, against the working directory", PackageCase::File, std::string(64, 'M') + Trailer(kText),
     PackageCase::Free, "r.exe", 0, true, 4},
    {"a relative missing path is named in full", PackageCase::Nothing, "", PackageCase::Free, "none.exe",
     win::kErrorFileNotFound, false, 0},
    {"a missing file", PackageCase::Nothing, "", PackageCase::Free, "{F}none.exe", win::kErrorFileNotFound, false, 0},
    {"a missing folder", PackageCase::Nothing, "", PackageCase::Free, "{F}none\\r.exe", win::kErrorPathNotFound, false,
     0},
    {"a directory", PackageCase::Directory, "", PackageCase::Free, "{F}r.exe", win::kErrorAccessDenied, false, 0},
    {"a file another program holds without sharing", PackageCase::File, std::string(64, 'M') + Trailer(kText),
     PackageCase::HeldExclusively, "{F}r.exe", win::kErrorSharingViolation, false, 0},
    {"the file held elsewhere with delete access, as an indexer holds it", PackageCase::File,
     std::string(64, 'M') + Trailer(kText), PackageCase::HeldWithDeleteAccess, "{F}r.exe", 0, true, 4},
};

}  // namespace

void RunPackageFileContract(Desk& desk, Report& report) {
  const Desktop& p = desk.Desktop();
  for (const PackageCase& c : kCases) {
    const std::string what = std::string("package file: ") + c.name;
    const std::string folder = desk.FreshFolder();
    if (c.made == PackageCase::File) desk.MakeFileWithBytes(folder + "r.exe", c.bytes);
    if (c.made == PackageCase::Directory) desk.MakeDirectory(folder + "r.exe");
    const Desk::Hold hold = c.held == PackageCase::HeldSharingRead   ? Desk::Hold::SharingRead
                            : c.held == PackageCase::HeldExclusively ? Desk::Hold::Exclusively
                                                                     : Desk::Hold::WithDeleteAccess;
    if (c.held != PackageCase::Free && !desk.HoldFile(folder + "r.exe", hold)) {
      report.Check(false, what + ": the file could not be held open");
      continue;
    }
    const bool inFolder = std::string(c.path).rfind("{F}", 0) == 0;
    const std::string path = inFolder ? folder + (c.path + 3) : c.path;
    const std::string fullPath = inFolder ? path : folder + c.path;
    if (!inFolder && !desk.SetWorkingDirectory(folder)) {
      report.Check(false, what + ": the working directory could not be set to " + folder);
      continue;
    }
    // The opening as the loader makes it, and the error it reports.
    const HandleValue file =
        p.files.CreateFileA(path, win::kGenericRead, kPackageShareMode, win::kOpenExisting, win::kFileAttributeNormal);
    const uint32_t error = file == win::kInvalidHandleValue ? p.files.GetLastError() : 0;
    if (file != win::kInvalidHandleValue) p.files.CloseHandle(file);
    report.Check(error == c.openError, what + ": CreateFileA gave error " + std::to_string(error) + " (expected " +
                                           std::to_string(c.openError) + ")");

    ScriptPackage pkg;
    pkg.SetText("left over\r\n");
    bool result = false, threw = false;
    std::string message;
    try {
      result = LoadScriptPackage(p, path, pkg);
    } catch (const FileOpenError& e) {
      threw = true;
      message = e.what();
    }
    report.Check(threw == (c.openError != 0), what + (threw ? ": raised " + message : ": raised nothing"));
    if (threw) {
      // The full path, and a text of the system's after it.
      const std::string head = "Cannot open file \"" + fullPath + "\". ";
      report.Check(message.rfind(head, 0) == 0 && message.size() > head.size(),
                   what + ": the message is \"" + message + "\" (expected \"" + head + "\" and the system's text)");
    } else {
      report.Check(result == c.result, what + ": LoadScriptPackage returned " + (result ? "true" : "false"));
    }
    report.Check(pkg.Count() == c.lines, what + ": " + std::to_string(pkg.Count()) + " lines taken");
    if (c.lines == 4) {
      report.Check(pkg.Line(0) == "[F5]<F6>" && pkg.Line(2) == "abc" && pkg.Line(3) == "\x19",
                   what + ": line 0 is \"" + std::string(pkg.Line(0)) + "\"");
    }
    desk.ReleaseFiles();
  }
}

}  // namespace tamblo::contract
