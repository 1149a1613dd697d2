// The options of `tamblo sim`: one table, read by the parser and by the
// help, so that an option, its value's form, its range and its help and
// messages are written once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tools/input/script_source.h"

namespace tamblo {

// What the command line asks of a run, as read; nothing is set up yet.
// Texts meant for the desktop (titles, names, paths) are code page 936, as
// the desktop holds them; `file` is as given.
struct SimOptions {
  std::string file;
  SourceEncoding encoding = SourceEncoding::Auto;

  // Limits: virtual time before the run is stopped, real time, steps.
  uint64_t timeLimitMs = 60'000;
  uint64_t wallLimitMs = 10'000;
  uint64_t stepLimit = 50'000'000;

  // Output.
  bool clock = false;
  bool json = false;
  bool lines = false;               // only the lines passed, with their times
  std::optional<std::string> html;  // a page that draws the run, written there (the path as given)

  // The desktop. Absent: as the simulated desktop starts.
  int start[6] = {2026, 1, 1, 0, 0, 0};  // local time: year, month, day, hour, minute, second
  struct Size {
    int32_t width, height;
    bool operator==(const Size&) const = default;
  };
  std::optional<Size> screen;
  // The desktop clips the cursor to the screen it has when the cursor is
  // placed: that is the screen of the --screen before --cursor, not of one
  // after it.
  struct Cursor {
    ScreenPoint at;
    std::optional<Size> screen;
  };
  std::optional<Cursor> cursor;
  struct Paint {
    ScreenRect rect;  // right and bottom edges excluded; clipped to the screen
    uint32_t colour;  // 0xBBGGRR
  };
  std::vector<Paint> paints;
  struct Window {
    std::string title;
    ScreenRect rect;
  };
  std::vector<Window> windows;
  std::vector<std::string> processes;
  // A relative path resolves against the working directory of the --cwd
  // before it (C:\ when there is none).
  struct File {
    std::string path;
    uint32_t attributes;  // 0x20 a file, 0x10 a directory
    std::optional<std::string> cwd;
  };
  std::vector<File> files;
  std::optional<uint32_t> drives;  // bit 0 is A:
  std::optional<std::string> cwd;
  bool clipboardHeld = false;
  std::optional<uint16_t> mixerLevel;
  bool noMixer = false;
  std::optional<uint64_t> boxOpenMs;  // message boxes and the information dialog

  // Events, at virtual milliseconds.
  struct Key {
    uint64_t at;
    uint32_t modifiers, vk;
  };
  std::vector<Key> hotkeys;  // --press
  std::vector<Key> keys;     // --key: down at `at`, up 50 ms later
  std::vector<uint64_t> trayClicks;
  // The desktop changing at a virtual time, as other programs change it.
  struct Change {
    enum Kind { WindowAppears, WindowCloses, Paint, ProcessStarts, ProcessEnds, FileAppears, FileGoes } kind;
    uint64_t at;
    std::string text;                // the title, process name or path
    ScreenRect rect = {};            // the window's, or the painted one (right and bottom excluded)
    uint32_t colour = 0;             // Paint: 0xBBGGRR
    std::optional<std::string> cwd;  // files: the --cwd before it
  };
  std::vector<Change> changes;
  // What opening a file (ShellExecuteA) brings up: a window `title` after
  // `afterMs`, with a process of the file's name when that ends in .exe.
  // The file matches as written or by its name alone.
  struct Open {
    std::string file, title;
    uint64_t afterMs;
  };
  std::vector<Open> opens;
};

// How the command line was read.
struct SimParse {
  enum Outcome { Run, Help, Refused } outcome = Run;
  std::string message;    // Refused: what is wrong (UTF-8)
  bool withHelp = false;  // Refused: the help follows the message
};
// Reads the arguments after "sim" into `options`, left to right: the first
// argument that is wrong refuses them all, and --help or -h before it shows
// the help. An option that takes a value takes the next argument, whatever
// it is.
SimParse ParseSimOptions(const std::vector<std::string>& args, SimOptions& options);

// Whether an option of the table takes a value ("--time") or none
// ("--clipboard-held"); Unknown for a name the table has not.
enum class SimOptionKind { Unknown, Flag, Value };
SimOptionKind SimOptionKindOf(const std::string& name);

// `tamblo sim --help`, built from the option table.
const char8_t* SimHelp();

// "YYYY-MM-DD hh:mm:ss" as year, month, day, hour, minute and second: a
// date that exists, in the range a Windows SYSTEMTIME holds. The rule is
// sim_command.cpp's.
bool ParseSimStart(const std::string& text, int* start);

}  // namespace tamblo
