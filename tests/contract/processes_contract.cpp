// Processes by executable name: another program's, and the runner's own.
#include "contract.h"
#include "sysops/windows_processes.h"

namespace tamblo::contract {

void RunProcessesContract(Desk& desk, Report& report) {
  Platform& p = desk.Desktop();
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

  const std::string guarded = what + "a process that refuses to open: KillProcessByName is false, it runs on";
  if (!desk.Simulated()) {
    report.Skip(guarded, "every process of a Wine prefix runs as the same user and opens for PROCESS_TERMINATE");
  } else if (!desk.StartGuardedProcess("guarded.exe")) {
    report.Check(false, guarded + ": it could not be started");
  } else {
    report.Check(!KillProcessByName(p, "guarded.exe") && ProcessExists(p, "guarded.exe"), guarded);
  }
}

}  // namespace tamblo::contract
