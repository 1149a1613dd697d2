/*
 * Walks the process list through Toolhelp snapshots, and opens, ends and closes processes by
 * handle. A walk takes a snapshot, calls Process32First once, then Process32Next until it returns
 * false, and gives the snapshot back through CloseHandle. Both walk calls fill one file-wide
 * record, and TakeEntry copies the id and name out of it.
 */
#include "platform/win32/win32_processes.h"

#include <windows.h>
#include <tlhelp32.h>

#include <cstring>

#include "platform/win32/win32_internal.h"

namespace tamblo {

HandleValue Win32Processes::CreateToolhelp32Snapshot(uint32_t flags, uint32_t processId) {
  HANDLE h = ::CreateToolhelp32Snapshot(flags, processId);
  // Toolhelp reports failure as INVALID_HANDLE_VALUE, not null; mapping it to 0 gives the same
  // failure value as OpenProcess.
  return h == INVALID_HANDLE_VALUE ? 0 : reinterpret_cast<HandleValue>(h);
}

namespace {

bool TakeEntry(BOOL ok, const PROCESSENTRY32& raw, ProcessEntry& entry) {
  // At the end of the list or on failure, the caller's entry keeps its old contents.
  if (!ok) return false;
  entry.th32ProcessID = raw.th32ProcessID;
  entry.szExeFile.assign(raw.szExeFile, strnlen(raw.szExeFile, sizeof raw.szExeFile));
  return true;
}

// One record reused for the whole walk, as the walk expects.
PROCESSENTRY32 g_processEntry;

}  // namespace

bool Win32Processes::Process32First(HandleValue snapshot, ProcessEntry& entry) {
  g_processEntry = {};
  g_processEntry.dwSize = sizeof(PROCESSENTRY32);  // 296 for the ANSI record
  return TakeEntry(::Process32First(reinterpret_cast<HANDLE>(snapshot), &g_processEntry), g_processEntry, entry);
}

bool Win32Processes::Process32Next(HandleValue snapshot, ProcessEntry& entry) {
  // Relies on the dwSize that Process32First stored in the shared record.
  return TakeEntry(::Process32Next(reinterpret_cast<HANDLE>(snapshot), &g_processEntry), g_processEntry, entry);
}

HandleValue Win32Processes::OpenProcess(uint32_t access, bool inherit, uint32_t processId) {
  return reinterpret_cast<HandleValue>(::OpenProcess(access, inherit ? TRUE : FALSE, processId));
}

bool Win32Processes::TerminateProcess(HandleValue process, uint32_t exitCode) {
  return ::TerminateProcess(reinterpret_cast<HANDLE>(process), exitCode) != 0;
}

bool Win32Processes::CloseHandle(HandleValue handle) { return ::CloseHandle(reinterpret_cast<HANDLE>(handle)) != 0; }

}  // namespace tamblo
