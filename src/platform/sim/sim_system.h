// The simulated system services: the clock (GetTickCount, Sleep and the
// performance counter follow the virtual clock), the local date and time,
// Beep, the process token and its shutdown privilege, exit requests, the
// working set and the Windows family.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "platform/sim/sim_core.h"

namespace tamblo {

class SimSystem : public SystemService {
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
  // The process has ended: the system closes its tokens.
  void CloseTokensAtExit() { tokens_.clear(); }

  // ---- the calls ----
  uint32_t GetTickCount() override;
  void Sleep(uint32_t ms) override;
  bool QueryPerformanceCounter(int64_t& count) override;
  void GetLocalTime(LocalTime& time) override;
  std::string TimeSeparator() override { return timeSeparator_; }
  bool Beep(uint32_t frequency, uint32_t duration) override;
  HandleValue OpenProcessToken(uint32_t access) override;
  bool LookupPrivilegeValueA(ByteText name, uint64_t& luid) override;
  bool AdjustTokenPrivileges(HandleValue token, bool disableAll, const TokenPrivilegeRecord& request,
                             uint32_t bufferLength, TokenPrivilegeRecord& previous, uint32_t& returnLength) override;
  // Closes a token this service opened; any other handle is refused.
  bool CloseHandle(HandleValue token) override;
  bool ExitWindowsEx(uint32_t flags, uint32_t reason) override;
  bool IsNtFamily() override { return ntFamily_; }
  bool SetProcessWorkingSetSize(intptr_t minimum, intptr_t maximum) override;

 private:
  SimCore& core_;
  uint32_t tickBase_ = 0;
  int64_t perfCounter_ = 0;
  int64_t localStartSeconds_ = 0;  // seconds since 1970-01-01 of the local clock at time 0
  std::string timeSeparator_ = ":";
  bool ntFamily_ = true;
  bool tokenRefused_ = false, adjustRefused_ = false, exitRefused_ = false, shutdownPrivilege_ = false;
  std::set<HandleValue> tokens_;  // open tokens
  std::vector<uint32_t> exitRequests_;
  int trims_ = 0;
};

}  // namespace tamblo
