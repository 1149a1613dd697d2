// tamblo sim: runs a package's main section on the simulated desktop, set
// up and driven by a scenario given as options, and prints every call the
// runner makes, then the desktop as the run left it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "commands.h"
#include "encoding.h"
#include "host/host.h"
#include "platform/sim/sim_desktop.h"
#include "script/key_names.h"
#include "script_source.h"
#include "subject.h"
#include "tool_platform.h"

namespace tamblo {

namespace {

const char kSimHelp[] =
    "usage: tamblo sim FILE [options]\n"
    "\n"
    "Runs the main section of FILE (a packaged runner or a script file in code\n"
    "page 936 or UTF-8) on a simulated desktop and prints every call it makes,\n"
    "with the virtual time, then the desktop as the run left it. Nothing on the\n"
    "real desktop is touched. The run starts as the packaged program would: by\n"
    "itself when the header says 自启动, otherwise by its start hotkey at 0.5 s\n"
    "(or directly when it has none). Alt+P stops it when the time is up.\n"
    "\n"
    "The desktop:\n"
    "  --screen WxH                  screen size (default 1280x1024)\n"
    "  --paint L,T,R,B=BBGGRR        paint a rectangle (right and bottom exclusive)\n"
    "                                in a colour written as the runner writes it\n"
    "  --window TITLE[@L,T,R,B]      a top-level window (repeatable)\n"
    "  --process NAME                a running process (repeatable)\n"
    "  --file PATH, --dir PATH       an existing file or directory (repeatable)\n"
    "  --drives LETTERS              present drives (default C)\n"
    "  --clipboard-held              another program holds the clipboard\n"
    "  --mixer LEVEL | --no-mixer    master volume 0..65535, or no mixer device\n"
    "  --cursor X,Y                  where the cursor starts\n"
    "  --start \"YYYY-MM-DD hh:mm:ss\" local time at the start (default 2026-01-01 00:00:00)\n"
    "Events (T in virtual seconds):\n"
    "  --press T:KEYS                a hotkey press, e.g. 2.5:ctrl+F6 or 1:alt+p\n"
    "  --key T:NAME                  a key pressed and released (seen by 当单击)\n"
    "  --tray-click T                a left click on the tray icon\n"
    "  --box-open MS                 message boxes and the information dialog stay open MS\n"
    "Output:\n"
    "  --time SECONDS                virtual seconds before Alt+P (default 60)\n"
    "  --clock                       also list GetTickCount, Sleep and message processing\n"
    "  --json                        JSON lines instead of text\n";

std::string Json(const std::string& utf8) {
  std::string out = "\"";
  for (unsigned char c : utf8) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buffer[8];
      snprintf(buffer, sizeof buffer, "\\u%04x", c);
      out += buffer;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

bool ParseRect(const std::string& text, ScreenRect& r) {
  return sscanf(text.c_str(), "%d,%d,%d,%d", &r.left, &r.top, &r.right, &r.bottom) == 4;
}

uint64_t Millis(const std::string& seconds, bool& ok) {
  char* end = nullptr;
  const double v = strtod(seconds.c_str(), &end);
  ok = end && *end == '\0' && v >= 0 && v < 1e7;
  return static_cast<uint64_t>(v * 1000 + 0.5);
}

// "ctrl+F6": modifier flags and a virtual-key code.
bool ParseKeys(const std::string& text, uint32_t& mods, uint32_t& vk) {
  mods = 0;
  size_t start = 0;
  std::string key;
  for (;;) {
    const size_t plus = text.find('+', start);
    std::string part = text.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
    std::string upper = part;
    for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    if (plus == std::string::npos) {
      key = part.size() == 1 ? upper : part;
      break;
    }
    if (upper == "CTRL")
      mods |= win::kModControl;
    else if (upper == "ALT")
      mods |= win::kModAlt;
    else if (upper == "SHIFT")
      mods |= win::kModShift;
    else
      return false;
    start = plus + 1;
  }
  const int32_t code = KeyNameToVk(key);
  if (code == kNoKeyCode || code == 0) return false;
  vk = static_cast<uint32_t>(code);
  return true;
}

}  // namespace

int SimCommand(int argc, char** argv) {
  std::string file;
  double seconds = 60;
  bool clock = false, json = false;
  int start[6] = {2026, 1, 1, 0, 0, 0};
  SimDesktop desktop;
  struct Press {
    uint64_t at;
    uint32_t mods, vk;
  };
  std::vector<Press> presses, keys;
  std::vector<uint64_t> clicks;
  auto bad = [](const std::string& what) {
    fprintf(stderr, "tamblo sim: %s\n", what.c_str());
    return 2;
  };
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    const std::string v = hasValue ? argv[i + 1] : "";
    if (a == "--help" || a == "-h") {
      fputs(kSimHelp, stdout);
      return 0;
    } else if (a == "--clock") {
      clock = true;
    } else if (a == "--json") {
      json = true;
    } else if (a == "--clipboard-held") {
      desktop.HoldClipboardElsewhere(true);
    } else if (a == "--no-mixer") {
      desktop.MixerState().devices = 0;
    } else if (!a.empty() && a[0] == '-' && !hasValue) {
      return bad("option " + a + " needs a value, or is unknown\n" + kSimHelp);
    } else if (a == "--time") {
      char* end = nullptr;
      seconds = strtod(v.c_str(), &end);
      if (!end || *end || seconds <= 0 || seconds > 1e7) return bad("--time needs a positive number of seconds");
      ++i;
    } else if (a == "--start") {
      if (sscanf(v.c_str(), "%d-%d-%d %d:%d:%d", &start[0], &start[1], &start[2], &start[3], &start[4], &start[5]) !=
              6 ||
          start[1] < 1 || start[1] > 12 || start[2] < 1 || start[2] > 31 || start[3] > 23 || start[4] > 59 ||
          start[5] > 59)
        return bad("--start needs \"YYYY-MM-DD hh:mm:ss\"");
      ++i;
    } else if (a == "--screen") {
      int w, h;
      if (sscanf(v.c_str(), "%dx%d", &w, &h) != 2 || w < 1 || h < 1 || w > 16384 || h > 16384)
        return bad("--screen needs WxH");
      desktop.SetScreenSize(w, h);
      ++i;
    } else if (a == "--paint") {
      ScreenRect r;
      const size_t eq = v.find('=');
      unsigned colour = 0;
      if (eq == std::string::npos || !ParseRect(v.substr(0, eq), r) || sscanf(v.c_str() + eq + 1, "%x", &colour) != 1)
        return bad("--paint needs L,T,R,B=BBGGRR");
      desktop.FillScreen(r, colour);
      ++i;
    } else if (a == "--window") {
      const size_t at = v.rfind('@');
      ScreenRect r{100, 100, 500, 400};
      std::string title = v;
      if (at != std::string::npos && ParseRect(v.substr(at + 1), r)) title = v.substr(0, at);
      std::string gbk;
      size_t badOffset;
      if (!Utf8ToGbk(title, gbk, badOffset)) return bad("--window: the title has no code page 936 form");
      desktop.AddWindow(gbk, r);
      ++i;
    } else if (a == "--process" || a == "--file" || a == "--dir") {
      std::string gbk;
      size_t badOffset;
      if (!Utf8ToGbk(v, gbk, badOffset)) return bad(a + ": the name has no code page 936 form");
      if (a == "--process")
        desktop.AddProcess(gbk);
      else
        desktop.AddFile(gbk, a == "--dir" ? 0x10 : 0x20);
      ++i;
    } else if (a == "--drives") {
      uint32_t drives = 0;
      for (char c : v) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c < 'A' || c > 'Z') return bad("--drives needs drive letters, e.g. CD");
        drives |= 1u << (c - 'A');
      }
      desktop.SetLogicalDrives(drives);
      ++i;
    } else if (a == "--mixer") {
      const long level = strtol(v.c_str(), nullptr, 10);
      if (level < 0 || level > 65535) return bad("--mixer needs a level 0..65535");
      desktop.MixerState().level = static_cast<uint16_t>(level);
      ++i;
    } else if (a == "--cursor") {
      int x, y;
      if (sscanf(v.c_str(), "%d,%d", &x, &y) != 2) return bad("--cursor needs X,Y");
      desktop.SetCursorPos(x, y);
      ++i;
    } else if (a == "--press" || a == "--key") {
      const size_t colon = v.find(':');
      bool ok = colon != std::string::npos;
      Press p{};
      if (ok) p.at = Millis(v.substr(0, colon), ok);
      if (!ok || !ParseKeys(v.substr(colon + 1), p.mods, p.vk)) return bad(a + " needs T:KEYS, e.g. 2.5:ctrl+F6");
      (a == "--press" ? presses : keys).push_back(p);
      ++i;
    } else if (a == "--tray-click") {
      bool ok;
      clicks.push_back(Millis(v, ok));
      if (!ok) return bad("--tray-click needs a time in seconds");
      ++i;
    } else if (a == "--box-open") {
      const long ms = strtol(v.c_str(), nullptr, 10);
      if (ms < 0) return bad("--box-open needs milliseconds");
      desktop.SetMessageBoxOpenMs(static_cast<uint64_t>(ms));
      desktop.SetInformationDialogOpenMs(static_cast<uint64_t>(ms));
      ++i;
    } else if (!a.empty() && a[0] == '-') {
      return bad("unknown option " + a + "\n" + kSimHelp);
    } else if (file.empty()) {
      file = a;
    } else {
      return bad("one FILE only");
    }
  }
  if (file.empty()) {
    fputs(kSimHelp, stderr);
    return 2;
  }

  std::string packagePath = file, tempPath;
  try {
    const Subject subject = LoadSubject(file);
    if (!subject.packaged) {
      tempPath = WriteTempFile(BuildPackageTrailer(subject.text));
      packagePath = tempPath;
    }
  } catch (const ToolError& e) {
    fprintf(stderr, "tamblo sim: %s\n", e.what());
    return 1;
  }

  desktop.ClearLog();
  desktop.SetExecutablePath(packagePath);
  desktop.SetLogClockAndPump(clock);
  desktop.SetLocalStart(start[0], start[1], start[2], start[3], start[4], start[5]);
  TF_ex host(desktop);
  const uint64_t limit = static_cast<uint64_t>(seconds * 1000);
  const bool created = host.Create();
  if (created) {
    const ScriptPackage& pkg = host.Memo_e();
    if (pkg.StartHotkeyText() != "自启动") {
      auto startKey = desktop.HotKeys().find(host.Fields().StartHotkeyId);
      if (startKey != desktop.HotKeys().end()) {
        desktop.ScheduleKeys(500, startKey->second.modifiers, startKey->second.vk);
      } else {
        desktop.ScheduleAction(500, [&host] {
          try {
            host.RunMainSection();
          } catch (const std::exception&) {
          }
        });
      }
    }
    for (const Press& p : presses) desktop.ScheduleKeys(p.at, p.mods, p.vk);
    for (const Press& k : keys) {
      desktop.ScheduleKeyEvent(k.at, k.vk, true);
      desktop.ScheduleKeyEvent(k.at + 50, k.vk, false);
    }
    for (uint64_t at : clicks) desktop.ScheduleTrayClick(at);
    desktop.ScheduleKeys(limit, win::kModAlt, 'P');
    // A script that loops without letting time pass is stopped the same way.
    desktop.SetPumpBudget(20'000'000, [&host] { host.Fields().Running = false; });
    desktop.ScheduleMenuItem(limit + 1000, kMenuItemQuit);
    desktop.RunMessageLoop(limit + 2000);
    host.FormDestroy();
  }
  if (!tempPath.empty()) remove(tempPath.c_str());

  for (const SimCall& call : desktop.Log()) {
    if (json) {
      printf("{\"t\":%llu,\"call\":%s,\"args\":%s,\"result\":%s}\n", static_cast<unsigned long long>(call.time),
             Json(call.name).c_str(), Json(GbkToUtf8(call.args)).c_str(), Json(GbkToUtf8(call.result)).c_str());
    } else {
      printf("%10.3f s  %s\n", static_cast<double>(call.time) / 1000.0, GbkToUtf8(call.Text()).c_str());
    }
  }

  const RunContext::RunErrorReport& error = host.Context().lastError;
  std::string errorText;
  if (error.set) {
    const long long line = error.origin >= 0 ? error.origin + error.position + 1 : error.position + 1;
    errorText = "line " + std::to_string(line) + " \"" + GbkToUtf8(error.line) + "\": " + GbkToUtf8(error.message);
  }
  const ScreenPoint cursor = desktop.Cursor();
  std::vector<std::string> windows, processes;
  for (WindowHandle w = desktop.GetWindow(SimDesktop::kHostWindow, win::kGwHwndFirst); w;
       w = desktop.GetWindow(w, win::kGwHwndNext)) {
    const SimWindow* sw = desktop.Window(w);
    if (sw && w != SimDesktop::kHostWindow) windows.push_back(GbkToUtf8(sw->title) + (sw->visible ? "" : " (hidden)"));
  }
  for (const SimProcess& p : desktop.Processes()) processes.push_back(GbkToUtf8(p.exeFile));
  const bool stoppedByBudget = desktop.PumpCount() >= 20'000'000;
  if (json) {
    auto list = [](const std::vector<std::string>& items) {
      std::string out = "[";
      for (size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + Json(items[i]);
      return out + "]";
    };
    printf(
        "{\"end\":{\"cursor\":[%d,%d],\"trayHint\":%s,\"trayVisible\":%s,\"clipboard\":%s,\"windows\":%s,"
        "\"processes\":%s,\"deleted\":%zu,\"volume\":%u,\"inputBlocked\":%s,\"exitRequests\":%zu,\"error\":%s}}\n",
        cursor.x, cursor.y, Json(GbkToUtf8(desktop.TrayState().hint)).c_str(),
        desktop.TrayState().visible ? "true" : "false", Json(GbkToUtf8(desktop.ClipboardText())).c_str(),
        list(windows).c_str(), list(processes).c_str(), desktop.Trash().size(),
        static_cast<unsigned>(desktop.MixerState().level), desktop.InputBlocked() ? "true" : "false",
        desktop.ExitRequests().size(), error.set ? Json(errorText).c_str() : "null");
  } else {
    printf("\nend state:\n  cursor (%d, %d)\n  tray hint \"%s\"%s\n  clipboard \"%s\"\n", cursor.x, cursor.y,
           GbkToUtf8(desktop.TrayState().hint).c_str(),
           desktop.TrayState().visible || desktop.TrayState().removed ? "" : " (icon hidden)",
           GbkToUtf8(desktop.ClipboardText()).c_str());
    for (const std::string& w : windows) printf("  window \"%s\"\n", w.c_str());
    for (const std::string& p : processes) printf("  process %s\n", p.c_str());
    for (const std::string& t : desktop.Trash()) printf("  deleted %s\n", GbkToUtf8(t).c_str());
    printf("  volume %u%s\n", static_cast<unsigned>(desktop.MixerState().level),
           desktop.InputBlocked() ? "\n  keyboard and mouse locked" : "");
    for (uint32_t flags : desktop.ExitRequests()) printf("  exit requested (flags %u)\n", flags);
    if (error.set) printf("the run ended through the error path at %s\n", errorText.c_str());
    if (stoppedByBudget) printf("note: the run never let time pass and was stopped after 20000000 lines\n");
  }
  return created ? 0 : 1;
}

}  // namespace tamblo
