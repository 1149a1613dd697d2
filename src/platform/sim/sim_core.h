// What every service of the simulated desktop shares: the virtual clock, the
// ordered log of calls, and the counter that hands out handle values (one
// counter for all services, so that a trace numbers its handles the same
// however the services are built).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/platform.h"

namespace tamblo {

// Windows compares file names and window titles without regard to the case
// of letters: both sides are compared with their ASCII letters upper-cased,
// except the second byte of a double-byte character, which belongs to
// another character (its byte 0x61 is no "a").
std::string FoldCase(std::string_view text);
struct FoldedLess {
  bool operator()(const std::string& a, const std::string& b) const { return FoldCase(a) < FoldCase(b); }
};

// A lead byte of a code page 936 double-byte character.
inline bool IsLeadByte(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b >= 0x81 && b <= 0xFE;
}

// Thrown by TerminateProcess of the program's own process: the program ends
// at once, and no handler of the program sees it (it is no std::exception),
// just as no code of a process runs after it has terminated itself.
// RunMessageLoop catches it.
struct SimProgramEnded {};

// The script line a call came from, as the execution loop told it: none
// (depth 0) for the program's own calls, made at start-up, by hotkeys, the
// tray, timers and quitting.
struct SimLine {
  int32_t depth = 0;         // runs in progress; 0: the program's own
  int32_t origin = -1;       // the package line of its list's position 0, as ExecutingLine
  int32_t packageLine = -1;  // 0-based package line; -1: none or a list of no package
  uint32_t pass = 0;         // the count of lines passed when the line began
};

// One line passed by a run, at the virtual time its pass began.
struct SimPass {
  uint64_t time;
  SimLine line;
};

struct SimCall {
  uint64_t time;       // virtual milliseconds since the simulation began
  std::string name;    // the service, e.g. "RegisterHotKey"
  std::string args;    // its arguments, comma separated; texts in quotes, as bytes
  std::string result;  // what it returned, where that matters to the caller
  SimLine line = {};
  std::string Text() const { return name + "(" + args + ")" + (result.empty() ? "" : " -> " + result); }
};

// How a logged argument reads: integers in decimal (as signed 64-bit
// values, so HWND_TOPMOST reads -1), byte texts in double quotes, a C
// string literal as it is ("NULL", "TRUE", "CF_TEXT"), an absent optional
// text as NULL. A bool has no single form (the calls print "true" or
// "TRUE" after the API they stand for), so the caller picks the literal.
namespace sim_log {
template <typename T, typename = std::enable_if_t<std::is_integral_v<T>>>
void Append(std::string& out, T value) {
  static_assert(!std::is_same_v<T, bool>, "pass \"true\"/\"false\" or \"TRUE\"/\"FALSE\"");
  out += std::to_string(static_cast<long long>(value));
}
inline void Append(std::string& out, const char* verbatim) { out += verbatim; }
inline void Append(std::string& out, std::string_view text) {
  out += '"';
  out += text;
  out += '"';
}
inline void Append(std::string& out, const std::string& text) { Append(out, std::string_view(text)); }
inline void Append(std::string& out, const std::optional<std::string_view>& text) {
  if (text) {
    Append(out, *text);
  } else {
    out += "NULL";
  }
}
}  // namespace sim_log

class SimCore {
 public:
  // The runner's host window, a hidden top-level window of the model.
  static constexpr WindowHandle kHostWindow = 0x10010;

  uint64_t Now() const { return now_; }
  void Advance(uint64_t ms) { now_ += ms; }
  void AdvanceTo(uint64_t at) { now_ = at; }

  // One call into the log with its arguments formatted as sim_log says;
  // nothing when logging is off, and then the arguments are not formatted.
  template <typename... T>
  void Record(const char* name, const T&... args) {
    if (logging_) Append(name, Join(args...));
  }
  // The result of the call just recorded.
  template <typename T>
  void Result(const T& value) {
    if (!logging_) return;
    std::string text;
    sim_log::Append(text, value);
    log_.back().result = std::move(text);
  }
  // A clock or pump call: logged unless SetLogClockAndPump(false), even
  // with logging off (the two switches are independent).
  template <typename... T>
  void RecordClock(const char* name, const T&... args) {
    if (logClockAndPump_) Append(name, Join(args...));
  }
  // A call logged whatever the switches say.
  void Append(const char* name, std::string args);

  bool LogClockAndPump() const { return logClockAndPump_; }
  void SetLogClockAndPumpFlag(bool log) { logClockAndPump_ = log; }
  // Leaves every call out of the log (benchmarks); the model still acts.
  void SetLogging(bool on) { logging_ = on; }
  const std::vector<SimCall>& Log() const { return log_; }
  void ClearLog() { log_.clear(); }
  // Hands each call to `sink` once it is complete (when the next call is
  // made, or at FlushLog) instead of keeping it, so that a long run costs no
  // memory for its log; Log() then holds at most the call in progress.
  void SetLogSink(std::function<void(const SimCall&)> sink) { logSink_ = std::move(sink); }
  void FlushLog();
  // Attributes each call to the line `executing` names (the run context's,
  // which must outlive the desktop's use of it); nullptr: no attribution.
  void SetExecutingLine(const ExecutingLine* executing) { executing_ = executing; }
  // The line a call made now comes from.
  SimLine CurrentLine() const {
    if (!executing_ || executing_->depth <= eventDepth_) return {};
    return CurrentLineOfRun();
  }
  // The line the innermost run is on, event handlers or not.
  SimLine CurrentLineOfRun() const {
    if (!executing_) return {};
    return {executing_->depth, executing_->origin,
            executing_->origin < 0 ? -1 : executing_->origin + executing_->position, executing_->passes};
  }
  // An event handler of the program runs: its calls are the program's,
  // but those of a run it starts. Returns what LeaveEvent restores.
  int32_t EnterEvent() {
    const int32_t outer = eventDepth_;
    if (executing_) eventDepth_ = executing_->depth;
    return outer;
  }
  void LeaveEvent(int32_t outer) { eventDepth_ = outer; }
  // Told each line a run passes, when set: the pump of the line's pass
  // looks, after it has delivered its events (so a desktop that watches
  // passes pumps at every line).
  void SetPassWatch(std::function<void(const SimPass&)> watch) { passWatch_ = std::move(watch); }
  bool WatchesPasses() const { return passWatch_ != nullptr && executing_ != nullptr; }
  void LookForPass() {
    if (executing_->passes == lastPass_ || executing_->depth == 0) return;
    lastPass_ = executing_->passes;
    passWatch_(SimPass{now_, CurrentLineOfRun()});
  }

  // The log entries of one service, as "name(args)" texts.
  std::vector<std::string> CallsTo(const std::string& name) const;

  // Kernel handles (snapshots, processes, tokens, files): open until the
  // CloseHandle of the service that opened them.
  HandleValue NewHandle();
  bool CloseKernelHandle(HandleValue handle) { return handles_.erase(handle) != 0; }
  size_t OpenHandles() const { return handles_.size(); }
  // A value from the same counter for an object that is no kernel handle
  // (a DC, a hook, a COM object, a mixer).
  HandleValue NewHandleValue() {
    const HandleValue h = nextHandle_;
    nextHandle_ += 4;
    return h;
  }
  // A kernel handle numbered apart from the others, from 0x8000 on (files):
  // the program reading its own file at start-up leaves the numbers of the
  // snapshots and processes it opens later as they were.
  HandleValue NewHandleApart() {
    const HandleValue h = nextHandleApart_;
    nextHandleApart_ += 4;
    handles_.insert(h);
    return h;
  }
  // The process has ended: the system closes its kernel handles.
  void CloseAllHandles() { handles_.clear(); }

 private:
  template <typename... T>
  static std::string Join(const T&... args) {
    std::string out;
    ((out += out.empty() ? "" : ", ", sim_log::Append(out, args)), ...);
    return out;
  }

  uint64_t now_ = 0;
  std::vector<SimCall> log_;
  const ExecutingLine* executing_ = nullptr;
  int32_t eventDepth_ = 0;
  uint32_t lastPass_ = 0;
  std::function<void(const SimPass&)> passWatch_;
  bool logClockAndPump_ = true;
  bool logging_ = true;
  std::function<void(const SimCall&)> logSink_;
  HandleValue nextHandle_ = 0x100;
  HandleValue nextHandleApart_ = 0x8000;
  std::set<HandleValue> handles_;
};

}  // namespace tamblo
