/*
 * Keeps a table of processes and answers snapshot, open, terminate and close calls on it. A client
 * walks a snapshot to find a process ID, opens it for a handle, and passes that handle to
 * TerminateProcess. The program's own process is held apart from the table, and terminating it
 * leaves by an exception.
 */
#include "platform/sim/sim_processes.h"

namespace tamblo {

uint32_t SimProcesses::AddProcess(const std::string& exeFile, bool canOpen, bool canTerminate) {
  processes_.push_back({nextPid_, exeFile, canOpen, canTerminate});
  // IDs run 1000, 1004, 1008 and are not reused after a process ends, so an old handle cannot come
  // to mean a newer process.
  nextPid_ += 4;
  return processes_.back().pid;
}

HandleValue SimProcesses::CreateToolhelp32Snapshot(uint32_t flags, uint32_t processId) {
  core_.Record("CreateToolhelp32Snapshot", flags, processId);
  if (failSnapshots_ || flags != win::kTh32csSnapProcess) return 0;
  HandleValue h = core_.NewHandle();
  Snapshot& snap = snapshots_[h];
  // Names are copied, so later changes to the table do not alter a snapshot; 259 characters leave
  // room for the terminator in a 260-character field.
  snap.entries.push_back({own_.pid, own_.exeFile.substr(0, 259)});
  for (const SimProcess& p : processes_) snap.entries.push_back({p.pid, p.exeFile.substr(0, 259)});
  return h;
}

bool SimProcesses::Process32First(HandleValue snapshot, ProcessEntry& entry) {
  auto it = snapshots_.find(snapshot);
  if (it == snapshots_.end()) return false;
  // Rewinds, so a snapshot can be walked again from the start.
  it->second.next = 0;
  return Process32Next(snapshot, entry);
}

bool SimProcesses::Process32Next(HandleValue snapshot, ProcessEntry& entry) {
  auto it = snapshots_.find(snapshot);
  if (it == snapshots_.end() || it->second.next >= it->second.entries.size()) return false;
  entry = it->second.entries[it->second.next++];
  return true;
}

HandleValue SimProcesses::OpenProcess(uint32_t access, bool inherit, uint32_t processId) {
  core_.Record("OpenProcess", access, inherit ? "TRUE" : "FALSE", processId);
  if (processId == own_.pid) {
    HandleValue h = core_.NewHandle();
    processHandles_[h] = processId;
    return h;
  }
  for (const SimProcess& p : processes_) {
    if (p.pid == processId && p.canOpen) {
      HandleValue h = core_.NewHandle();
      processHandles_[h] = processId;
      return h;
    }
  }
  return 0;
}

bool SimProcesses::TerminateProcess(HandleValue process, uint32_t exitCode) {
  core_.Record("TerminateProcess", process, exitCode);
  auto it = processHandles_.find(process);
  if (it == processHandles_.end()) return false;
  // Does not return, which matters because it clears the map that the iterator points into.
  if (it->second == own_.pid) EndOwnProcess();
  for (size_t i = 0; i < processes_.size(); ++i) {
    if (processes_[i].pid != it->second) continue;
    if (!processes_[i].canTerminate) return false;
    // The handle stays open after this and still needs CloseHandle; terminating through it again
    // finds no process and fails.
    processes_.erase(processes_.begin() + static_cast<long>(i));
    return true;
  }
  return false;
}

bool SimProcesses::CloseHandle(HandleValue handle) {
  core_.Record("CloseHandle", handle);
  if (snapshots_.erase(handle) + processHandles_.erase(handle) == 0) return false;
  core_.CloseKernelHandle(handle);
  return true;
}

void SimProcesses::EndOwnProcess() {
  programEnded_ = true;
  snapshots_.clear();
  processHandles_.clear();
  // Runs after this service has cleared its own state and before the exception unwinds the
  // program's calls.
  if (endProgram_) endProgram_();
  throw SimProgramEnded();
}

}  // namespace tamblo
