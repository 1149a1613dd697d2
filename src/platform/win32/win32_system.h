// System services on the real desktop: the clock, the local time and its
// separator, Beep, the process token and exit requests, the working set
// and the Windows family.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace tamblo {

class Win32System final : public SystemService {
 public:
  uint32_t GetTickCount() override;
  void Sleep(uint32_t ms) override;
  bool QueryPerformanceCounter(int64_t& count) override;
  void GetLocalTime(LocalTime& time) override;
  std::string TimeSeparator() override;
  bool Beep(uint32_t frequency, uint32_t duration) override;
  HandleValue OpenProcessToken(uint32_t access) override;
  bool LookupPrivilegeValueA(ByteText name, uint64_t& luid) override;
  bool AdjustTokenPrivileges(HandleValue token, bool disableAll, const TokenPrivilegeRecord& request,
                             uint32_t bufferLength, TokenPrivilegeRecord& previous, uint32_t& returnLength) override;
  bool CloseHandle(HandleValue token) override;
  bool ExitWindowsEx(uint32_t flags, uint32_t reason) override;
  bool IsNtFamily() override;
  bool SetProcessWorkingSetSize(intptr_t minimum, intptr_t maximum) override;
};

}  // namespace tamblo
