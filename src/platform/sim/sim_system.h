// The simulated system services: the clock (GetTickCount, Sleep and the
// performance counter follow the virtual clock), the local date and time,
// Beep, the process token and its shutdown privilege, exit requests, the
// working set and the Windows family.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/sim/sim_core.h"

namespace tamblo {

class SimSystem {
 public:
  explicit SimSystem(SimCore& core) : core_(core) {}

  // ---- set-up and inspection ----
  void SetTickBase(uint32_t tickAtStart) { tickBase_ = tickAtStart; }
  void SetNtFamily(bool nt) { ntFamily_ = nt; }
  // The local clock: this date and time at virtual time 0.
  void SetLocalStart(int year, int month, int day, int hour, int minute, int second);
  void SetTimeSeparator(std::string separator) { timeSeparator_ = std::move(separator); }
  // Token privileges and exit requests.
  void RefuseToken(bool refuse) { tokenRefused_ = refuse; }
  void RefusePrivilegeAdjustment(bool refuse) { adjustRefused_ = refuse; }
  void RefuseExit(bool refuse) { exitRefused_ = refuse; }
  bool ShutdownPrivilegeEnabled() const { return shutdownPrivilege_; }
  const std::vector<uint32_t>& ExitRequests() const { return exitRequests_; }
  int TrimCount() const { return trims_; }

  // ---- the calls ----
  uint32_t GetTickCount();
  void Sleep(uint32_t ms);
  bool QueryPerformanceCounter(int64_t& count);
  void GetLocalTime(LocalTime& time);
  std::string TimeSeparator() { return timeSeparator_; }
  bool Beep(uint32_t frequency, uint32_t duration);
  HandleValue OpenProcessToken(uint32_t access);
  bool LookupPrivilegeValueA(ByteText name, uint64_t& luid);
  bool AdjustTokenPrivileges(HandleValue token, bool disableAll, const TokenPrivilegeRecord& request,
                             uint32_t bufferLength, TokenPrivilegeRecord& previous, uint32_t& returnLength);
  bool ExitWindowsEx(uint32_t flags, uint32_t reason);
  bool IsNtFamily() { return ntFamily_; }
  bool SetProcessWorkingSetSize(intptr_t minimum, intptr_t maximum);

 private:
  SimCore& core_;
  uint32_t tickBase_ = 0;
  int64_t perfCounter_ = 0;
  int64_t localStartSeconds_ = 0;  // seconds since 1970-01-01 of the local clock at time 0
  std::string timeSeparator_ = ":";
  bool ntFamily_ = true;
  bool tokenRefused_ = false, adjustRefused_ = false, exitRefused_ = false, shutdownPrivilege_ = false;
  std::vector<uint32_t> exitRequests_;
  int trims_ = 0;
};

}  // namespace tamblo
