// Processes by executable name: another program's, and the runner's own.
#include "contract.h"
#include "sysops/windows_processes.h"

namespace tamblo::contract {

void RunProcessesContract(Desk& desk, Report& report) {
  const Desktop& p = desk.Desktop();
  const std::string what = "processes: ";
  if (!desk.StartNotepad()) {
    report.Check(false, what + "notepad.exe could not be started");
  } else {
    struct Case {
      const char* name;
      bool expected;
    } const exists[] = {
        {"NOTEPAD.EXE", true},
        {"NotePad.exe", true},
        {"notepad", false},
        {"note", false},
        {"notepad.exe ", false},
        {"C:\\windows\\notepad.exe", false},  // szExeFile holds the file name only
        {"", false},
    };
    for (const Case& c : exists) {
      const bool got = ProcessExists(p, c.name);
      report.Check(got == c.expected,
                   what + "ProcessExists(\"" + c.name + "\") of notepad.exe is " + (got ? "true" : "false"));
    }
    report.Check(KillProcessByName(p, "notepad.EXE"), what + "KillProcessByName terminates notepad.exe");
    report.Check(!desk.NotepadRunning(), what + "notepad.exe has ended");
    report.Check(!ProcessExists(p, "notepad.exe"), what + "and is gone from the list");
  }
  report.Check(!KillProcessByName(p, "no-such-program.exe"), what + "KillProcessByName of no process is false");

  // The runner is in the list like any other process.
  std::string upper = desk.OwnExeFile();
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  report.Check(ProcessExists(p, upper), what + "ProcessExists finds the program's own process, " + upper);
  report.Check(desk.KillingItselfEndsTheProgram(), what + "KillProcessByName of its own name ends the program");

  // Entries only a model can list. Windows (NT) and Wine give the file name
  // alone in szExeFile, and every process of a Wine prefix runs as the
  // same user, so these run on the simulated side only.
  struct ModelCase {
    const char* name;
    const char* exeFile;  // the entry's szExeFile
    bool opens;
    const char* call;  // ProcessExists, or KillProcessByName when the entry refuses to open
    bool expected;
  } const model[] = {
      {"a path entry matches by its file-name part", "C:\\Tools\\Tool.exe", true, "tool.EXE", true},
      {"or by its whole text, in any case", "C:\\Tools\\Tool.exe", true, "c:\\tools\\TOOL.EXE", true},
      {"but not by a part of the path", "C:\\Tools\\Tool.exe", true, "Tools\\Tool.exe", false},
      {"a colon also ends a drive", "D:tamblo2.exe", true, "TAMBLO2.EXE", true},
      {"a second byte 0x5C of a double-byte character is no backslash",
       "\x81\x5C"
       "abc.exe",
       true, "abc.exe", false},
      {"a process that refuses to open: KillProcessByName is false, it runs on", "guarded.exe", false, "guarded.exe",
       false},
  };
  for (const ModelCase& c : model) {
    const std::string name = what + c.name;
    if (!desk.Simulated()) {
      report.Skip(name, c.opens ? "Windows and Wine snapshots give szExeFile as the file name alone"
                                : "every process of a Wine prefix runs as the same user and opens for termination");
      continue;
    }
    if (!desk.StartModelProcess(c.exeFile, c.opens)) {
      report.Check(false, name + ": it could not be started");
      continue;
    }
    if (c.opens) {
      report.Check(ProcessExists(p, c.call) == c.expected, name);
    } else {
      report.Check(KillProcessByName(p, c.call) == c.expected && ProcessExists(p, c.call), name);
    }
  }
}

}  // namespace tamblo::contract
