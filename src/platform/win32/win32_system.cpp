/*
 * Forwards each service call to the Win32 function behind it and turns the result into the
 * platform's own types. The object keeps no state; what must survive between calls, such as a
 * token handle, is held by the caller. The leading :: matters: without it a method such as Sleep
 * would call itself.
 */
#include "platform/win32/win32_system.h"

#include <windows.h>

#include "platform/win32/win32_internal.h"

namespace tamblo {

// ---- clock ----

uint32_t Win32System::GetTickCount() { return ::GetTickCount(); }
void Win32System::Sleep(uint32_t ms) { ::Sleep(ms); }
bool Win32System::QueryPerformanceCounter(int64_t& count) {
  LARGE_INTEGER li;
  // On failure count keeps the caller's old value, so only a true result makes it readable.
  if (!::QueryPerformanceCounter(&li)) return false;
  count = li.QuadPart;
  return true;
}

void Win32System::GetLocalTime(LocalTime& time) {
  SYSTEMTIME st;
  ::GetLocalTime(&st);
  // The values are listed in SYSTEMTIME's order, with the day of the week between month and day.
  time = {st.wYear, st.wMonth, st.wDayOfWeek, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds};
}

std::string Win32System::TimeSeparator() {
  char buffer[8] = {};
  // The returned length includes the terminating null: 0 is a failure and 1 an empty separator,
  // and both fall back to a colon.
  if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_STIME, buffer, sizeof buffer) <= 1) return ":";
  return buffer;
}

// Blocks the calling thread until the tone has ended.
bool Win32System::Beep(uint32_t frequency, uint32_t duration) { return ::Beep(frequency, duration) != 0; }

// ---- token and exit ----

HandleValue Win32System::OpenProcessToken(uint32_t access) {
  HANDLE token = nullptr;
  // 0 stands for failure. Any other result belongs to the caller, who gives it back through
  // CloseHandle.
  if (!::OpenProcessToken(GetCurrentProcess(), access, &token)) return 0;
  return reinterpret_cast<HandleValue>(token);
}

bool Win32System::LookupPrivilegeValueA(ByteText name, uint64_t& luid) {
  std::string n(name);
  LUID value;
  if (!::LookupPrivilegeValueA(nullptr, n.c_str(), &value)) return false;
  // Packs the two halves into one number: HighPart 1 and LowPart 0x14 give 0x100000014.
  // AdjustTokenPrivileges splits it the same way.
  luid = (static_cast<uint64_t>(static_cast<uint32_t>(value.HighPart)) << 32) | value.LowPart;
  return true;
}

bool Win32System::AdjustTokenPrivileges(HandleValue token, bool disableAll, const TokenPrivilegeRecord& request,
                                        uint32_t bufferLength, TokenPrivilegeRecord& previous, uint32_t& returnLength) {
  static_assert(sizeof(TOKEN_PRIVILEGES) == 16, "one privilege entry");
  // Both start zeroed, so previous reads as zeros when Windows fills nothing in.
  TOKEN_PRIVILEGES in = {}, out = {};
  in.PrivilegeCount = request.PrivilegeCount;
  in.Privileges[0].Luid.LowPart = static_cast<DWORD>(request.Luid);
  in.Privileges[0].Luid.HighPart = static_cast<LONG>(request.Luid >> 32);
  in.Privileges[0].Attributes = request.Attributes;
  DWORD length = 0;
  // Windows also reports success when the token lacks the privilege, and tells this only through
  // GetLastError.
  const BOOL ok = ::AdjustTokenPrivileges(reinterpret_cast<HANDLE>(token), disableAll ? TRUE : FALSE, &in, bufferLength,
                                          &out, &length);
  previous.PrivilegeCount = out.PrivilegeCount;
  previous.Luid = (static_cast<uint64_t>(static_cast<uint32_t>(out.Privileges[0].Luid.HighPart)) << 32) |
                  out.Privileges[0].Luid.LowPart;
  previous.Attributes = out.Privileges[0].Attributes;
  returnLength = length;
  return ok != 0;
}

bool Win32System::CloseHandle(HandleValue token) { return ::CloseHandle(reinterpret_cast<HANDLE>(token)) != 0; }

// True means that the shutdown was started, not that it finished. On the NT family a shutdown or
// restart needs the shutdown privilege enabled in the token first.
bool Win32System::ExitWindowsEx(uint32_t flags, uint32_t reason) { return ::ExitWindowsEx(flags, reason) != 0; }

// ---- system ----

bool Win32System::IsNtFamily() { return (GetVersion() & 0x80000000u) == 0; }

bool Win32System::SetProcessWorkingSetSize(intptr_t minimum, intptr_t maximum) {
  // A minimum and maximum of -1 become the largest SIZE_T, which asks Windows to trim the working
  // set as far as it can.
  return ::SetProcessWorkingSetSize(GetCurrentProcess(), static_cast<SIZE_T>(minimum), static_cast<SIZE_T>(maximum)) !=
         0;
}

}  // namespace tamblo
