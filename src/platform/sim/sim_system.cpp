/*
 * Answers system calls from the core's virtual clock and a few flags. Sleep and Beep move that
 * clock forward, and the tick, counter and local time calls read it. Shutdown is a chain over
 * shared state: OpenProcessToken issues a handle, AdjustTokenPrivileges needs that handle to
 * switch shutdownPrivilege_, and ExitWindowsEx accepts a request only while the privilege is on.
 */
#include "platform/sim/sim_system.h"

namespace tamblo {

// ---- clock ----

uint32_t SimSystem::GetTickCount() {
  // The cast wraps at 32 bits like the real tick count: base 0xFFFFFF00 at time 0x200 gives 0x100.
  uint32_t tick = static_cast<uint32_t>(tickBase_ + core_.Now());
  core_.RecordClock("GetTickCount", tick);
  return tick;
}

void SimSystem::Sleep(uint32_t ms) {
  core_.RecordClock("Sleep", ms);
  core_.Advance(ms);
}

bool SimSystem::QueryPerformanceCounter(int64_t& count) {
  // Microseconds of virtual time plus a step per call, so two calls in the
  // same virtual millisecond differ as they do on a real counter.
  perfCounter_ += 7;
  // At virtual time 5 the first call gives 5007 and the next 5014.
  count = static_cast<int64_t>(core_.Now() * 1000) + perfCounter_;
  core_.RecordClock("QueryPerformanceCounter", count);
  return true;
}

// ---- local time ----

namespace {

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years start in March here, so a leap day comes last; January and February belong to the year
  // before. 1970-01-01 becomes year 1969 with doy 306, and the sum minus 719468 is 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int& y, unsigned& m, unsigned& d) {
  z += 719468;
  // Subtracting 146096 first makes the division round down for negative day numbers, keeping doe
  // in 0 to 146096.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (m <= 2));
}

}  // namespace

void SimSystem::SetLocalStart(int year, int month, int day, int hour, int minute, int second) {
  localStartSeconds_ = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 +
                       hour * 3600 + minute * 60 + second;
}

void SimSystem::GetLocalTime(LocalTime& time) {
  const uint64_t now = core_.Now();
  const int64_t total = localStartSeconds_ + static_cast<int64_t>(now / 1000);
  int64_t days = total / 86400, secs = total % 86400;
  // Division truncates toward zero, so a total of -1 gives day 0 and second -1; this turns it into
  // day -1, 23:59:59.
  if (secs < 0) {
    secs += 86400;
    --days;
  }
  int y;
  unsigned m, d;
  CivilFromDays(days, y, m, d);
  time.wYear = static_cast<uint16_t>(y);
  time.wMonth = static_cast<uint16_t>(m);
  time.wDay = static_cast<uint16_t>(d);
  // Adding 11 keeps the sum positive for days before 1970 and makes day 0 a 4, with Sunday as 0.
  time.wDayOfWeek = static_cast<uint16_t>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  time.wHour = static_cast<uint16_t>(secs / 3600);
  time.wMinute = static_cast<uint16_t>(secs / 60 % 60);
  time.wSecond = static_cast<uint16_t>(secs % 60);
  time.wMilliseconds = static_cast<uint16_t>(now % 1000);
}

// ---- beep ----

// Beep returns once the sound has played: the caller's thread, and so the
// run, waits out the duration without handling a message.
bool SimSystem::Beep(uint32_t frequency, uint32_t duration) {
  core_.Record("Beep", frequency, duration);
  core_.Advance(duration);
  return true;
}

// ---- token and exit ----

HandleValue SimSystem::OpenProcessToken(uint32_t access) {
  core_.Record("OpenProcessToken", access);
  if (tokenRefused_) return 0;
  const HandleValue token = core_.NewHandle();
  tokens_.insert(token);
  return token;
}

bool SimSystem::LookupPrivilegeValueA(ByteText name, uint64_t& luid) {
  core_.Record("LookupPrivilegeValueA", "NULL", name);
  if (name != "SeShutdownPrivilege") return false;
  // AdjustTokenPrivileges compares against this same 19, so the two must change together.
  luid = 19;
  return true;
}

bool SimSystem::AdjustTokenPrivileges(HandleValue token, bool disableAll, const TokenPrivilegeRecord& request,
                                      uint32_t bufferLength, TokenPrivilegeRecord& previous, uint32_t& returnLength) {
  core_.Record("AdjustTokenPrivileges", token, disableAll ? "TRUE" : "FALSE", request.PrivilegeCount, request.Luid,
               request.Attributes, bufferLength);
  if (tokens_.count(token) == 0 || adjustRefused_) return false;
  // Filled before the flag changes, so the caller gets the earlier state to restore.
  previous = {1, 19, shutdownPrivilege_ ? 2u : 0u};
  returnLength = 16;
  if (request.Luid == 19) shutdownPrivilege_ = (request.Attributes & 2) != 0;
  return true;
}

bool SimSystem::CloseHandle(HandleValue token) {
  core_.Record("CloseHandle", token);
  // The erase doubles as the ownership check: a foreign or already closed handle never reaches the
  // core.
  if (tokens_.erase(token) == 0) return false;
  core_.CloseKernelHandle(token);
  return true;
}

bool SimSystem::ExitWindowsEx(uint32_t flags, uint32_t reason) {
  core_.Record("ExitWindowsEx", flags, reason);
  if (!shutdownPrivilege_ || exitRefused_) return false;
  exitRequests_.push_back(flags);
  return true;
}

// ---- working set ----

bool SimSystem::SetProcessWorkingSetSize(intptr_t minimum, intptr_t maximum) {
  core_.Record("SetProcessWorkingSetSize", minimum, maximum);
  ++trims_;
  return true;
}

}  // namespace tamblo
