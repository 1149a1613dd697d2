// tamblo sim: runs a package's main section on the simulated desktop and
// prints every call the runner makes.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "commands.h"
#include "encoding.h"
#include "host/host.h"
#include "platform/sim/sim_desktop.h"
#include "script_source.h"

namespace tamblo {

namespace {

const char kSimHelp[] =
    "usage: tamblo sim FILE [--time SECONDS] [--clock]\n"
    "\n"
    "Runs the main section of FILE (a packaged runner or a script file in code\n"
    "page 936 or UTF-8) on a simulated desktop and prints every call it makes,\n"
    "with the virtual time. Nothing on the real desktop is touched.\n"
    "\n"
    "The run starts as the packaged program would start it: by itself when the\n"
    "header says 自启动, otherwise by its start hotkey at 0.5 s (or directly when\n"
    "it has none). Alt+P stops it when the time is up.\n"
    "\n"
    "  --time SECONDS  virtual seconds before Alt+P is pressed (default 60)\n"
    "  --clock         also list GetTickCount, Sleep and message processing\n"
    "  --start \"YYYY-MM-DD hh:mm:ss\"  the local date and time when the simulation starts\n"
    "                  (default 2026-01-01 00:00:00)\n";

// Writes the package to a fresh temporary file and returns its path.
std::string WriteTempPackage(const std::string& bytes) {
  const char* dir = getenv("TMPDIR");
  std::string path = std::string(dir && *dir ? dir : "/tmp") + "/tamblo-sim-XXXXXX";
  int fd = mkstemp(path.data());
  if (fd < 0) throw ToolError("cannot create a temporary file in " + path);
  bool ok = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  ok = close(fd) == 0 && ok;
  if (!ok) {
    remove(path.c_str());
    throw ToolError("cannot write the temporary file " + path);
  }
  return path;
}

}  // namespace

int SimCommand(int argc, char** argv) {
  std::string file;
  double seconds = 60;
  bool clock = false;
  int start[6] = {2026, 1, 1, 0, 0, 0};
  for (int i = 0; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      fputs(kSimHelp, stdout);
      return 0;
    } else if (a == "--time" && i + 1 < argc) {
      char* end = nullptr;
      seconds = strtod(argv[++i], &end);
      if (!end || *end || seconds <= 0 || seconds > 1e7) {
        fprintf(stderr, "tamblo sim: --time needs a positive number of seconds\n");
        return 2;
      }
    } else if (a == "--start" && i + 1 < argc) {
      if (sscanf(argv[++i], "%d-%d-%d %d:%d:%d", &start[0], &start[1], &start[2], &start[3], &start[4], &start[5]) != 6 ||
          start[1] < 1 || start[1] > 12 || start[2] < 1 || start[2] > 31 || start[3] > 23 || start[4] > 59 ||
          start[5] > 59) {
        fprintf(stderr, "tamblo sim: --start needs \"YYYY-MM-DD hh:mm:ss\"\n");
        return 2;
      }
    } else if (a == "--clock") {
      clock = true;
    } else if (!a.empty() && a[0] == '-') {
      fprintf(stderr, "tamblo sim: unknown option %s\n%s", a.c_str(), kSimHelp);
      return 2;
    } else if (file.empty()) {
      file = a;
    } else {
      fprintf(stderr, "tamblo sim: one FILE only\n");
      return 2;
    }
  }
  if (file.empty()) {
    fprintf(stderr, "%s", kSimHelp);
    return 2;
  }

  std::string packagePath = file;
  std::string tempPath;
  try {
    std::string bytes = ReadWholeFile(file);
    if (!CarriesPackage(bytes)) {
      if (IsExecutable(bytes)) throw ToolError(file + ": an executable without a script package");
      std::string text = ScriptTextFromSource(file, bytes);
      if (text.empty()) throw ToolError(file + ": empty script");
      tempPath = WriteTempPackage(BuildPackageTrailer(text));
      packagePath = tempPath;
    }
  } catch (const ToolError& e) {
    fprintf(stderr, "tamblo sim: %s\n", e.what());
    return 1;
  }

  SimDesktop desktop;
  desktop.SetExecutablePath(packagePath);
  desktop.SetLogClockAndPump(clock);
  desktop.SetLocalStart(start[0], start[1], start[2], start[3], start[4], start[5]);
  TF_ex host(desktop);
  const uint64_t limit = static_cast<uint64_t>(seconds * 1000);
  bool created = host.Create();
  if (created) {
    const ScriptPackage& pkg = host.Memo_e();
    if (pkg.StartHotkeyText() != "自启动") {
      auto start = desktop.HotKeys().find(host.Fields().StartHotkeyId);
      if (start != desktop.HotKeys().end()) {
        desktop.ScheduleKeys(500, start->second.modifiers, start->second.vk);
      } else {
        desktop.ScheduleAction(500, [&host] {
          try {
            host.RunMainSection();
          } catch (const std::exception&) {
          }
        });
      }
    }
    desktop.ScheduleKeys(limit, win::kModAlt, 'P');
    // A script that loops without letting time pass is stopped the same way.
    desktop.SetPumpBudget(20'000'000, [&host] { host.Fields().Running = false; });
    desktop.ScheduleMenuItem(limit + 1000, kMenuItemQuit);
    desktop.RunMessageLoop(limit + 2000);
    host.FormDestroy();
  }
  if (!tempPath.empty()) remove(tempPath.c_str());

  for (const SimCall& call : desktop.Log()) {
    printf("%10.3f s  %s\n", static_cast<double>(call.time) / 1000.0, GbkToUtf8(call.Text()).c_str());
  }
  const ScreenPoint cursor = desktop.Cursor();
  printf("\nend state: cursor (%d, %d); tray hint \"%s\"; clipboard \"%s\"\n", cursor.x, cursor.y,
         GbkToUtf8(desktop.TrayState().hint).c_str(), GbkToUtf8(desktop.ClipboardText()).c_str());
  if (desktop.PumpCount() >= 20'000'000) printf("note: the run never let time pass and was stopped after 20000000 lines\n");
  return created ? 0 : 1;
}

}  // namespace tamblo
