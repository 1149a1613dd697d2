// The simulated processes: the program's own, the processes of other
// programs, Toolhelp snapshots of them, and process handles. Terminating
// the program's own process ends the program.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/sim/sim_core.h"

namespace tamblo {

struct SimProcess {
  uint32_t pid = 0;
  std::string exeFile;  // what the snapshot reports in szExeFile
  bool canOpen = true;  // OpenProcess(PROCESS_TERMINATE) succeeds
  bool canTerminate = true;
};

class SimProcesses : public ProcessService {
 public:
  // `endProgram` frees what the system frees when the program's process
  // ends (every service's handles, windows, hooks, timers...).
  SimProcesses(SimCore& core, std::function<void()> endProgram) : core_(core), endProgram_(std::move(endProgram)) {}

  // ---- set-up and inspection ----
  uint32_t AddProcess(const std::string& exeFile, bool canOpen = true, bool canTerminate = true);
  // The processes of other programs.
  const std::vector<SimProcess>& Processes() const { return processes_; }
  // Every process of another program with this file name ends by itself.
  void EndProcessesNamed(const std::string& exeFile) {
    std::erase_if(processes_, [&](const SimProcess& p) { return FoldCase(p.exeFile) == FoldCase(exeFile); });
  }
  // The program's own process, the first entry of every snapshot (default
  // "tamblo.exe"). Terminating it ends the program: see SimProgramEnded.
  void SetOwnExeFile(std::string exeFile) { own_.exeFile = std::move(exeFile); }
  const SimProcess& OwnProcess() const { return own_; }
  bool ProgramEnded() const { return programEnded_; }
  void FailSnapshots(bool fail) { failSnapshots_ = fail; }

  // ---- the calls ----
  HandleValue CreateToolhelp32Snapshot(uint32_t flags, uint32_t processId) override;
  bool Process32First(HandleValue snapshot, ProcessEntry& entry) override;
  bool Process32Next(HandleValue snapshot, ProcessEntry& entry) override;
  HandleValue OpenProcess(uint32_t access, bool inherit, uint32_t processId) override;
  bool TerminateProcess(HandleValue process, uint32_t exitCode) override;
  // Closes a snapshot or process handle this service opened; any other
  // handle is refused.
  bool CloseHandle(HandleValue handle) override;

 private:
  struct Snapshot {
    std::vector<ProcessEntry> entries;
    size_t next = 0;
  };
  // TerminateProcess of itself never returns.
  [[noreturn]] void EndOwnProcess();

  SimCore& core_;
  std::function<void()> endProgram_;
  std::vector<SimProcess> processes_;
  SimProcess own_{996, "tamblo.exe"};
  bool programEnded_ = false;
  uint32_t nextPid_ = 1000;
  bool failSnapshots_ = false;
  std::map<HandleValue, Snapshot> snapshots_;
  std::map<HandleValue, uint32_t> processHandles_;  // handle -> pid
};

}  // namespace tamblo
