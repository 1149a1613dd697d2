// The clock and the system calls the runner makes: GetTickCount through
// Sleep and across its wrap, the performance counter, the local time and
// its separator, the Windows family, the working set trim and Beep.
#include <cstdio>

#include "contract.h"

namespace tamblo::contract {

namespace {

int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400, yoe = y - era * 400;
  const int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
}

int DaysInMonth(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

// Valid SYSTEMTIME fields, the day of the week that of the date.
bool Valid(const LocalTime& t) {
  if (t.wYear < 1601 || t.wMonth < 1 || t.wMonth > 12 || t.wDay < 1 || t.wDay > DaysInMonth(t.wYear, t.wMonth) ||
      t.wHour > 23 || t.wMinute > 59 || t.wSecond > 59 || t.wMilliseconds > 999)
    return false;
  const int64_t days = DaysFromCivil(t.wYear, t.wMonth, t.wDay);
  return t.wDayOfWeek == ((days % 7 + 11) % 7);  // 1970-01-01 was a Thursday
}

int64_t Milliseconds(const LocalTime& t) {
  return ((DaysFromCivil(t.wYear, t.wMonth, t.wDay) * 24 + t.wHour) * 60 + t.wMinute) * 60000 + t.wSecond * 1000 +
         t.wMilliseconds;
}

std::string Text(const LocalTime& t) {
  char out[64];
  snprintf(out, sizeof out, "%04u-%02u-%02u (day %u) %02u:%02u:%02u.%03u", t.wYear, t.wMonth, t.wDay, t.wDayOfWeek,
           t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
  return out;
}

}  // namespace

void RunSystemContract(Desk& desk, Report& report) {
  SystemService& system = desk.Desktop().system;
  const std::string what = "system: ";

  // Sleep lets at least its time pass; the tick count steps in 6-19 ms
  // under Wine (16 ms on Windows), so the two readings may lag it by a step.
  {
    const uint32_t before = system.GetTickCount();
    system.Sleep(250);
    const uint32_t elapsed = system.GetTickCount() - before;
    report.Check(elapsed >= 250 - 32 && elapsed < 10000,
                 what + "GetTickCount across Sleep(250) advances " + std::to_string(elapsed) + " ms");
  }

  // The tick count is milliseconds modulo 2^32: the difference of two
  // readings stays the time between them across the wrap.
  if (!desk.SetTickCount(0xFFFFFF00)) {
    report.Skip(what + "GetTickCount wraps to 0 after 2^32 ms",
                "the real tick count cannot be set; it wraps after 49.7 days of uptime");
  } else {
    const uint32_t before = system.GetTickCount();
    system.Sleep(0x200);
    const uint32_t after = system.GetTickCount();
    report.Check(
        before == 0xFFFFFF00 && after == 0x100 && after - before == 0x200,
        what + "GetTickCount wraps to 0 after 2^32 ms: " + std::to_string(before) + ", then " + std::to_string(after));
  }

  {
    int64_t first = 0, last = 0, next = 0;
    bool ok = system.QueryPerformanceCounter(first), ordered = true;
    last = first;
    for (int i = 0; i < 1000 && ok; ++i) {
      ok = system.QueryPerformanceCounter(next);
      ordered = ordered && next >= last;
      last = next;
    }
    system.Sleep(20);
    int64_t later = 0;
    ok = ok && system.QueryPerformanceCounter(later);
    report.Check(ok, what + "QueryPerformanceCounter succeeds");
    report.Check(ordered, what + "it never goes back over 1000 calls");
    report.Check(later > last && last > 0, what + "and it has advanced after Sleep(20): " + std::to_string(first) +
                                               ", " + std::to_string(last) + ", " + std::to_string(later));
  }

  // Two readings of the local clock around a Sleep: valid, and apart by
  // what the tick count measured (the clock steps in up to 16 ms on Windows).
  {
    LocalTime first, second;
    system.GetLocalTime(first);
    const uint32_t tickBefore = system.GetTickCount();
    system.Sleep(1100);
    system.GetLocalTime(second);
    const uint32_t ticks = system.GetTickCount() - tickBefore;
    report.Check(Valid(first) && Valid(second),
                 what + "GetLocalTime fields are valid: " + Text(first) + ", then " + Text(second));
    const int64_t apart = Milliseconds(second) - Milliseconds(first);
    report.Check(apart >= 1100 - 32 && apart <= int64_t{ticks} + 200,
                 what + "and advance with the clock: " + std::to_string(apart) + " ms over " + std::to_string(ticks) +
                     " ms of ticks");
  }

  {
    const std::string separator = system.TimeSeparator();
    bool plain = !separator.empty() && separator.size() <= 3;
    for (char c : separator) plain = plain && !(c >= '0' && c <= '9');
    report.Check(plain, what + "TimeSeparator is \"" + separator + "\"");
  }

  report.Check(system.IsNtFamily(), what + "IsNtFamily");
  report.Check(system.SetProcessWorkingSetSize(-1, -1),
               what + "SetProcessWorkingSetSize(-1, -1) trims the working set");
  report.Check(system.Beep(440, 30), what + "Beep(440, 30) succeeds");
}

}  // namespace tamblo::contract
