// The state a run shares with the host and the statements: the host's
// fields (in the host's declaration order), the package and the desktop.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>

#include "actions/screen_colour.h"
#include "platform/platform.h"
#include "script/script_package.h"
#include "script/statement_forms.h"

namespace tamblo {

// The fields keep their inherited names, but for one spelling of colour
// (ColorSearchLeft and its companions).
struct HostFields {
  int32_t ColourSearchLeft = 0;
  int32_t ColourSearchTop = 0;
  int32_t ColourSearchRight = 0;
  int32_t ColourSearchBottom = 0;
  int32_t StartHotkeyId = 0;
  int32_t StopHotkeyId = 0;
  int32_t RangePointX = 0;
  int32_t RangePointY = 0;
  std::string PackageName;
  uintptr_t BlockInputProc = 0;
  int32_t LocatedLeft = 0;
  int32_t LocatedTop = 0;
  bool Running = false;  // clearing it stops every run at its next check
  std::string SubScriptName;
  std::string SplashText;
  int32_t SplashDuration = 0;
};

// Nested runs (sub-scripts and start hotkeys pressed during a run) beyond
// this depth take the error path. Each level costs a few kilobytes of stack
// (the loop, the statement, and a message dispatch through the desktop);
// 64 levels stay well inside the runner's 1 MB stack.
inline constexpr int kMaxRunDepth = 64;

// The program's one pseudo-random generator: a 32-bit linear congruential
// generator. It starts unseeded (seed 0), so values drawn before the first
// reseed are the same at every start.
struct PseudoRandom {
  uint32_t seed = 0;
  // Uniform in 0..range-1.
  uint32_t Next(uint32_t range) {
    seed = seed * 0x08088405u + 1u;
    return static_cast<uint32_t>((static_cast<uint64_t>(seed) * range) >> 32);
  }
};

// Keys and mouse buttons that statements pressed and no statement has
// released since, by virtual-key code: what the emergency stop lets go of,
// so that Alt+P never leaves Ctrl or a button held on the desktop.
struct HeldInput {
  std::bitset<256> keys;
  bool left = false;
  bool right = false;
};

struct RunContext {
  RunContext(const Desktop& d, const ScriptPackage& pkg, HostFields& f) : desktop(d), package(pkg), fields(f) {}
  Desktop desktop;
  const ScriptPackage& package;
  HostFields& fields;
  int depth = 0;  // runs in progress, nested ones included
  PseudoRandom random;
  FoundColour found;        // the point of the last successful colour search
  bool trayVisible = true;  // TI_ex.Visible
  HeldInput held;
  // The first error of the last failed run, for the tools (the runner itself
  // shows nothing): its message, the list's package origin and the position.
  struct RunErrorReport {
    // What failed: a text that is no number, a position outside the list,
    // the package file, a shell object, too many nested runs; Other for
    // anything else.
    enum class Kind { Other, Conversion, ListIndex, FileOpen, ShellObject, Nesting };
    bool set = false;
    Kind kind = Kind::Other;
    std::string message;
    int origin = -1;
    int64_t position = 0;
    std::string line;
  } lastError;
  // Told the form of every handler the dispatcher runs, when set (the tools
  // and tests watch with it; the runner leaves it unset).
  struct FormTrace {
    void (*call)(void* cookie, FormId form) = nullptr;
    void* cookie = nullptr;
    explicit operator bool() const { return call != nullptr; }
    void operator()(FormId form) const { call(cookie, form); }
  } formTrace;
  ExecutingLine executing;
};

}  // namespace tamblo
