// Processes on the real desktop: Toolhelp snapshots, opening and
// terminating a process, closing their handles.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace tamblo {

class Win32Processes final : public ProcessService {
 public:
  HandleValue CreateToolhelp32Snapshot(uint32_t flags, uint32_t processId) override;
  bool Process32First(HandleValue snapshot, ProcessEntry& entry) override;
  bool Process32Next(HandleValue snapshot, ProcessEntry& entry) override;
  HandleValue OpenProcess(uint32_t access, bool inherit, uint32_t processId) override;
  bool TerminateProcess(HandleValue process, uint32_t exitCode) override;
  bool CloseHandle(HandleValue handle) override;
};

}  // namespace tamblo
